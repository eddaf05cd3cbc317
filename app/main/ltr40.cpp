#include "app/Start.h"
#include "platform/forms/forms.h"

int main() {
  app::Initialize();
  app::CreateForms();
  forms::Application->Run();
  app::Finish();
  return 0;
}
