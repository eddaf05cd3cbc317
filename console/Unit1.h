#pragma once
// The main window: the operator's controls (port, telephone number, "Пуск", repeats, "Опрос", set-time box,
// "FTP", "Отбой", "Текст"), the device tiles in the scroll box, the three logs and the status bar with the link
// and FTP lamps. It is the model's view (the logs and the tile rebuild) and the link's main window.
#include <array>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "console/Hooks.h"
#include "console/Okna.h"
#include "platform/forms/flow.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"
#include "skin/engine/sSkinManager.h"

namespace console {

class TFrame2;

class TForm1 : public forms::TForm, public ConsoleView, public GlavnoeOkno {
 public:
  skin::TsSkinProvider* sSkinProvider1;       // the window's frame and caption in the active skin
  static constexpr int kStrokZhurnala = 500;  // lines a log keeps

  explicit TForm1(rtl::TComponent* AOwner);
  ~TForm1() override;
  // The window laid out for another density takes the least size its strip and logs need there.
  void ChangeScale(int M, int D) override;

  // ConsoleView
  void Zhurnal(Log log, const String& text) override;
  void ZhurnalTeksty(Log log, std::span<const String> texts) override;
  void ZhurnalStroki(Log log, std::span<const std::string_view> lines) override;
  void UderzhanieVida(bool on) override;
  skin::TsMemo* memoZhurnala(Log log) const;  // the memo that shows a log
  void PerestroitPlitki() override { perestroit_plitki(); }
  // GlavnoeOkno
  void StatusPanel(int panel, const String& text) override;
  void LampaSvyazi(rtl::Integer color) override;
  void SpisokPortov(rtl::TStrings* ports) override;
  void SetPovtory(rtl::Integer value) override;
  void SetLabel3(const String& text) override;

  // Opens, modally, the window of the selected device's kind (none for kinds without a window).
  void upravlenie();
  void perestroit_plitki();
  void dobavit_plitku();
  void udalit_plitki();
  // Places the tiles again, in their order, in as many columns as the box's width now holds (the box was resized).
  // Deliberate: tiles would otherwise be placed only when they are rebuilt: a window made narrower would then hide the
  // right-hand tiles behind a sideways bar, and one made wider leave room unused, until the next status. Only the
  // places change; the tiles and what they show stay.
  void rasstavit_plitki();

  // Looks for the skin "Opus" in the first skin folder that holds it (PapkaSkinov.h); where none does it switches
  // itself off and every window keeps the standard look.
  skin::TsSkinManager* sSkinManager1;
  skin::TsPanel* sPanel1;  // top panel
  skin::TsLabel *sLabel1, *sLabel2, *sLabel3, *sLabel4;
  skin::TsComboBox* sComboBox1;
  skin::TsMaskEdit* sMaskEdit1;
  skin::TsButton *sButton1, *sButton2, *sButton3, *sButton4, *sButton5;
  skin::TsSpinEdit* SpinEdit1;
  skin::TsCheckBox* sCheckBox1;
  skin::TsScrollBox* sScrollBox1;
  skin::TsPanel* sPanel2;  // bottom panel with the logs
  skin::TsSplitter* Splitter1;
  skin::TsMemo *sMemo1, *sMemo2, *sMemo3;
  skin::TsStatusBar* sStatusBar1;

  forms::TShape* lampa_svyazi = nullptr;
  forms::TShape* lampa_ftp = nullptr;
  // Clears the pages of the windows the console cannot name (the field-device windows) at "Пуск".
  std::function<void()> OchistitOkna;
  std::vector<TFrame2*> plitki;
  rtl::Integer ryad_plitki = 1;
  rtl::Integer kolonka_plitki = 0;

  // Handlers, public so that tests and the other windows can drive them as the operator would.
  void sButton1Click(rtl::TObject* Sender);  // "Пуск"
  void sButton2Click(rtl::TObject* Sender);  // "Опрос"
  void sButton3Click(rtl::TObject* Sender);  // "FTP"
  void sButton4Click(rtl::TObject* Sender);  // "Отбой"
  void sButton5Click(rtl::TObject* Sender);  // "Текст"
  void SpinEdit1Change(rtl::TObject* Sender);

 private:
  // While the view is held (a backlog being read), the FTP log's batches of stamped lines wait here.
  struct Uderzhannoe {
    rtl::TDateTime moment;  // when it was logged
    std::vector<String> teksty;
    int strok;  // the log's lines they make
  };
  void uderzhatZapisi(std::span<const String> texts);
  bool uderzhanie_ = false;
  std::deque<Uderzhannoe> uderzhannye_;
  int uderzhano_strok_ = 0;

  // The window's parts, made in this order by the constructor.
  void sozdatOformlenie();
  void sozdatPolosu();
  void sozdatStatus();
  void sozdatZhurnaly();
  void sozdatKorobkuPlitok();
  void FormCreate();
  // Places a tile after the last one placed (ryad_plitki, kolonka_plitki): in its row where the box's width holds
  // it, else first in the next row.
  void postavit_plitku(TFrame2* frame);
  forms::TShape* sozdat_lampu(int panel);
  // The status panels' widths in a bar this wide (its client area), at the bar's density: those that give way narrower
  // where the bar cannot hold them all.
  std::array<int, 8> shirinyPaneley(int shirina) const;
  // Gives the status panels their widths for the bar's width, and moves the lamps into their panels.
  void rasstavitPaneli();

  // The top strip's controls in groups that wrap onto further rows together where the window is narrower than the
  // strip: port; telephone and "Пуск"; repeats and time; the command buttons. It keeps its margin (at 96 PPI) at
  // either side.
  static constexpr int kPolePolosy = 8;
  forms::TFlowLayout polosa_{forms::TFlowPolicy::Wrap, kPolePolosy, 0};
  // The least sizes kept on the tile box, the splitter and the status bar, at the window's density.
  void zadatNaimenshie();
  // The window is not made smaller than its layout's least size (SmallestSize): set again when that size changes (a
  // new density, the strip laid out anew, the logs dragged).
  void ogranichitRazmer();
  // The three logs side by side in the bottom panel: see the .cpp.
  class Zhurnaly final : public forms::TLayout {
   public:
    explicit Zhurnaly(TForm1& f) : f_(f) {}
    void Place(forms::TWinControl* panel, const forms::TRect& area) override;
    forms::TSize LeastSize(forms::TWinControl* panel, const forms::TRect& area) override;

   private:
    TForm1& f_;
  };
  Zhurnaly zhurnaly_{*this};
  forms::TSize naimenshii_{0, 0};  // the least size last worked out; {0, 0} until the window is made
  bool masshtab_ = false;          // the window is being laid out for another density
};
extern TForm1* Form1;

// Appends "time text" to a log's lines for each text, dropping the oldest lines beyond kStrokZhurnala.
void dobavitVZhurnal(rtl::TStrings* lines, std::span<const String> texts);

}  // namespace console
