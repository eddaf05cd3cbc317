#include "console/Unit1.h"

#include <algorithm>
#include <array>

#include "console/Kontroller.h"
#include "console/ltr40.h"
#include "console/OknaVidov.h"
#include "console/Ob_Fr.h"
#include "console/PapkaSkinov.h"
#include "console/Peremennie.h"
#include "console/Port.h"
#include "console/RedaktorSMS.h"
#include "console/Unit10.h"
#include "console/RedFTP.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/files.h"
#include "platform/rtl/scan.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"

namespace console {

using forms::TAlign;
using rtl::IntToStr;

TForm1* Form1 = nullptr;

namespace {

constexpr const char16_t* kImyaSkina = u"Opus";

constexpr std::array<int, 8> kShirinaPaneley = {80, 24, 200, 50, 300, 24, 40, 50};
// A status bar narrower than all its panels gives way in these, in turn, each down to the least it keeps (at 96 PPI):
// the two panels that nothing writes (the one before the FTP lamp, then the one a hang-up clears), down to a lamp's
// panel's width. The port, the link's state, whose longest text takes its whole width, the lamps and the FTP counts
// keep their widths, and the size grip its room at the bar's right end.
constexpr std::array<std::pair<int, int>, 2> kUstupayut = {{{4, 24}, {3, 24}}};
constexpr int kRuchka = 18;
// A lamp stands this far left of its panel's right edge (96 PPI).
constexpr int kOtstupLampy = 22;
// The top strip at 96 PPI: its height with one row of controls, what each further row adds (a button and the gap
// above it).
constexpr int kVysotaPolosy = 41, kRyadPolosy = 34;
// The logs' panel at 96 PPI, and the least the tile box keeps of its height: a tile's caption strip with the box's
// scroll bar under it. The operator who makes the window small still sees which devices the box holds and scrolls
// to them; room for a whole row of tiles would keep the window near a laptop screen's height.
constexpr int kVysotaZhurnalov = 150, kKorobkaPlitok = 48;
// Posted by a tile's double-click: the window opens once the tile's handler has returned, since a status
// message arriving while that window is open rebuilds (frees) every tile.
constexpr win::UINT WM_UPRAVLENIE = win::WM_USER + 1;

// Why a skin file was refused, said to the user.
String prichinaOtkaza(const skin::TacSkinRefusal& o) {
  using F = skin::TacSkinFault;
  switch (o.Fault) {
    case F::sfTooLarge: return u"он больше, чем бывает файл оформления";
    case F::sfUnreadable: return u"он не читается с диска";
    case F::sfNotPacked: return u"это не упакованное оформление";
    case F::sfDamagedPack: return u"он повреждён: упакованные в нём файлы обрываются или не распаковываются";
    case F::sfPackTooLarge: return u"он распаковывается в объём больше, чем бывает у оформления";
    case F::sfNoOptions: return u"в нём нет описания оформления (Options.dat)";
    case F::sfBadOptions: return u"описание оформления в нём не удаётся прочитать";
    case F::sfCutShort: return u"описание оформления в нём обрывается на середине строки";
    case F::sfTooManySections: return u"в описании оформления больше разделов, чем бывает у оформления";
    case F::sfBadImage: return u"изображение в нём повреждено или обрывается";
    case F::sfImageTooLarge: return u"изображение в нём больше, чем бывает в оформлении";
    case F::sfMissingImage: return u"не найдено основное изображение оформления";
    case F::sfTooManyPixels: return u"изображения оформления вместе больше, чем бывает у оформления";
    case F::sfOutOfMemory: return u"для его загрузки не хватило памяти";
  }
  return String();
}

void otkaz(const String& soobshchenie) {
  win::MessageBeep(0x10);
  forms::ShowMessage(soobshchenie);
}

// The memo breaks lines only at CR LF, while the traffic holds lone CRs (the lines of a status reply) and lone
// LFs: each of the text's line ends becomes CR LF, so every line of a reply shows on a line of its own. The last
// one is dropped: the log line ends there anyway, and it would leave an empty line after every command sent.
// Appends the text so to `out`.
void stroki(String& out, const String& text) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  for (const char16_t* run = p;; run = p) {
    while (p != end && *p != u'\r' && *p != u'\n') ++p;
    out.append(run, p);  // a run without line ends, as it is
    if (p == end) return;
    p += *p == u'\r' && p + 1 != end && p[1] == u'\n' ? 2 : 1;
    if (p != end) out += u"\r\n";
  }
}

// The lines stroki makes of a text: one more than its line ends (a CR, an LF, or a CR LF), less one that closes the
// text. A backlog's log counts the whole text of every file read.
int strokVTekste(const String& text) {
  if (text.empty()) return 1;
  return 1 + static_cast<int>(rtl::CountLineEnds(text)) - (text.back() == u'\r' || text.back() == u'\n');
}

// Appends the lines of a batch stamped at `moment` to `out`, after a line break when it holds lines already.
void zapisatPartiyu(String& out, rtl::TDateTime moment, std::span<const String> texts) {
  const String time = rtl::TimeToStr(moment);
  for (const String& text : texts) {
    if (!out.empty()) out += u"\r\n";
    out += time;
    out += u' ';
    stroki(out, text);
  }
}

// One stamp for the whole batch (a listing's names are logged at once): they arrived together, and reading the
// clock for each of tens of thousands of names would only repeat the same second.
String zapisiZhurnala(std::span<const String> texts) {
  String batch;
  zapisatPartiyu(batch, rtl::Now(), texts);
  return batch;
}

void dobavitVZhurnal(rtl::TStrings* lines, const String& zapisi) {
  if (zapisi.empty()) return;
  // The lines and the lines they push out change the log once, to the eye.
  lines->BeginUpdate();
  const rtl::ScopeExit updated([lines] { lines->EndUpdate(); });
  // The batch goes in as one line with breaks, which leaves the memo's text as a line added for each would: a
  // memo change costs the same for a line as for many.
  lines->Add(zapisi);
  // A text with line breaks of its own (a received buffer) or wrapped over the log's width adds several lines:
  // drop as many as needed, at once.
  for (int excess; (excess = lines->Count() - TForm1::kStrokZhurnala) > 0;) lines->DeleteRange(0, excess);
}

}  // namespace

void dobavitVZhurnal(rtl::TStrings* lines, std::span<const String> texts) {
  if (!texts.empty()) dobavitVZhurnal(lines, zapisiZhurnala(texts));
}

TForm1::TForm1(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  SetCaption(u"Тест ЛТР40 - 0.54");
  SetClientSize(1098, 656);
  Font()->SetName(u"Verdana");
  Font()->SetHeight(-15);
  Font()->SetCharset(win::RUSSIAN_CHARSET);
  SetWindowState(forms::TWindowState::wsMaximized);
  // The content lays itself out to the window's width (the strip wraps, the logs share it, the status panels give
  // way), and the window goes no smaller than that content laid out: fitted to a work area, the window scrolls only
  // what the content needs at its size, not the places the controls had before it was narrowed.
  SetLeastFromContent(true);
  sozdatOformlenie();
  sozdatPolosu();
  sozdatStatus();
  sozdatZhurnaly();
  sozdatKorobkuPlitok();
  // Bottom-aligned controls keep their order by position: the status bar lowest, the logs above it.
  sStatusBar1->SetTop(ClientHeight());

  FormCreate();
  zadatNaimenshie();
  ogranichitRazmer();
  setConsoleView(this);
  zaregistrirovat(static_cast<GlavnoeOkno*>(this));
  ftp_status.lampa = [this](forms::TColor c) { lampa_ftp->Brush()->SetColor(c); };
  ftp_status.panel = [this](int panel, const String& text) { StatusPanel(panel, text); };
}

// The skin manager (the look of every window) and the window's own frame in it.
void TForm1::sozdatOformlenie() {
  sSkinManager1 = rtl::CreateObject<skin::TsSkinManager>(this);
  // The tiles and the controller's configuration use the class library's string grid: the skin paints it too.
  sSkinManager1->ThirdParty()->SetThirdGrids(u"TStringGrid");
  // So do the open and save dialogs' field, list and filter chooser.
  sSkinManager1->ThirdParty()->SetThirdEdits(u"TEdit\r\nTListBox");
  sSkinManager1->ThirdParty()->SetThirdComboBoxes(u"TComboBox");
  sSkinManager1->LoadThirdLists(false);
  // Plain controls draw their selections and edges in the system colours (the grids' selected row): while a skin
  // is active those answer with the skin's colours.
  sSkinManager1->Options()->SetChangeSysColors(true);
  if (BezSkina()) sSkinManager1->SetActive(false);  // it then only keeps the folder and name below
  // The manager takes the packed file's folder as written: it is given absolute.
  sSkinManager1->SetSkinDirectory(PapkaSkina(PapkiSkinov(rtl::ExtractFilePath(rtl::ParamStr(0))), kImyaSkina));
  // A damaged skin is not used: the windows keep the standard look, and the user is told once which file was
  // refused and why.
  sSkinManager1->OnSkinRefused = [](rtl::TObject*, const skin::TacSkinRefusal& o) {
    const String chast = o.Detail.empty() ? String() : u" (" + o.Detail + u")";
    otkaz(u"Оформление «" + String(kImyaSkina) + u"» не загружено: файл «" + o.FileName + u"»" + chast +
          u" не принят — " + prichinaOtkaza(o) + u". Окна показаны в стандартном виде.");
  };
  sSkinManager1->SetSkinName(kImyaSkina);
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
}

// The top strip: the port, the telephone and "Пуск", the repeats and the time, the command buttons. It follows the
// window's width: its groups keep their places while they fit, the margin kept at the right; a group that would reach
// past it starts a row of its own at the left margin, the groups after it following, and the panel grows by a row
// for each row the groups wrap onto. A field's caption keeps the design's gap to its field at any density: the field
// moves across by what the caption's text measures more than its room scaled.
void TForm1::sozdatPolosu() {
  auto button = [this](skin::TsButton*& b, const String& caption, int left, void (TForm1::*click)(rtl::TObject*)) {
    b = rtl::CreateObject<skin::TsButton>(this);
    b->SetParent(sPanel1);
    b->SetBounds(left, 7, 75, 27);
    b->SetCaption(caption);
    b->OnClick = [this, click](rtl::TObject* s) { (this->*click)(s); };
    polosa_.Item(b);
  };
  auto label = [this](skin::TsLabel*& l, const String& caption, int left, bool nadpisPolya = false) {
    l = rtl::CreateObject<skin::TsLabel>(this);
    l->SetParent(sPanel1);
    l->SetLeft(left);
    l->SetTop(13);
    l->SetCaption(caption);
    if (nadpisPolya)
      polosa_.Caption(l);
    else
      polosa_.Item(l);
  };

  sPanel1 = rtl::CreateObject<skin::TsPanel>(this);
  sPanel1->SetParent(this);
  sPanel1->SetAlign(TAlign::alTop);
  sPanel1->SetHeight(kVysotaPolosy);
  sPanel1->SetCaption(u"");
  polosa_.SetRowPitch(kRyadPolosy);

  polosa_.Block();  // the port
  label(sLabel1, u"Порт", 8, true);
  sComboBox1 = rtl::CreateObject<skin::TsComboBox>(this);
  sComboBox1->SetParent(sPanel1);
  sComboBox1->SetBounds(48, 9, 96, 23);
  polosa_.Item(sComboBox1);
  polosa_.Block();  // the telephone and "Пуск"
  label(sLabel2, u"Номер телефона", 152, true);
  sMaskEdit1 = rtl::CreateObject<skin::TsMaskEdit>(this);
  sMaskEdit1->SetParent(sPanel1);
  sMaskEdit1->SetBounds(288, 9, 140, 23);
  sMaskEdit1->SetEditMask(u"!\\8\\(999\\)999-99-99;0;*");
  polosa_.Item(sMaskEdit1);
  button(sButton1, u"Пуск", 440, &TForm1::sButton1Click);
  polosa_.Block();  // the repeats and the time
  SpinEdit1 = rtl::CreateObject<skin::TsSpinEdit>(this);
  SpinEdit1->SetParent(sPanel1);
  SpinEdit1->SetBounds(525, 9, 50, 23);
  SpinEdit1->SetMinValue(1);
  SpinEdit1->SetMaxValue(100);
  SpinEdit1->SetValue(1);
  SpinEdit1->SetHint(u"Повторы");
  SpinEdit1->SetShowHint(true);
  SpinEdit1->OnChange = [this](rtl::TObject* s) { SpinEdit1Change(s); };
  polosa_.Item(SpinEdit1);
  label(sLabel3, u"", 582);
  label(sLabel4, u"Время", 612);
  sLabel4->SetHint(u"Установить время");
  sLabel4->SetShowHint(true);
  sCheckBox1 = rtl::CreateObject<skin::TsCheckBox>(this);
  sCheckBox1->SetParent(sPanel1);
  sCheckBox1->SetBounds(668, 12, 17, 17);
  sCheckBox1->SetHint(u"Установить время");
  sCheckBox1->SetShowHint(true);
  polosa_.Item(sCheckBox1);
  polosa_.Block();  // the command buttons
  button(sButton2, u"Опрос", 700, &TForm1::sButton2Click);
  button(sButton3, u"FTP", 785, &TForm1::sButton3Click);
  button(sButton4, u"Отбой", 870, &TForm1::sButton4Click);
  button(sButton5, u"Текст", 955, &TForm1::sButton5Click);
  // The strip is as tall as its rows need at its width: the window's alignment places it so.
  polosa_.AssignTo(sPanel1);
  sPanel1->OnResize = [this](rtl::TObject*) {
    if (!masshtab_ && naimenshii_.cx) ogranichitRazmer();
  };
}

void TForm1::sozdatStatus() {
  sStatusBar1 = rtl::CreateObject<skin::TsStatusBar>(this);
  sStatusBar1->SetParent(this);
  for (int w : kShirinaPaneley) sStatusBar1->Panels()->Add()->SetWidth(w);
  sStatusBar1->OnResize = [this](rtl::TObject*) { rasstavitPaneli(); };
}

// The three logs side by side in the bottom panel, the splitter above them.
void TForm1::sozdatZhurnaly() {
  sPanel2 = rtl::CreateObject<skin::TsPanel>(this);
  sPanel2->SetParent(this);
  sPanel2->SetAlign(TAlign::alBottom);
  sPanel2->SetHeight(kVysotaZhurnalov);
  sPanel2->SetCaption(u"");
  sPanel2->SetBevelOuter(forms::TPanelBevel::bvNone);
  sPanel2->OnResize = [this](rtl::TObject*) {
    if (!masshtab_ && naimenshii_.cx) ogranichitRazmer();  // the logs dragged taller or shorter
  };
  Splitter1 = new skin::TsSplitter(this);
  Splitter1->SetParent(this);
  Splitter1->SetAlign(TAlign::alBottom);
  Splitter1->SetHeight(3);

  auto memo = [this](skin::TsMemo*& m, TAlign align) {
    m = rtl::CreateObject<skin::TsMemo>(this);
    m->SetParent(sPanel2);
    m->SetAlign(align);
    m->SetScrollBars(forms::TScrollStyle::ssVertical);
    // Deliberate: the logs show only what the program logged: text typed into one would pass for a line it wrote, and
    // would count among the lines it keeps.
    m->SetReadOnly(true);
  };
  memo(sMemo1, TAlign::alLeft);
  memo(sMemo3, TAlign::alRight);
  memo(sMemo2, TAlign::alClient);
  sMemo2->SetTabOrder(1);  // Tab takes the logs from left to right
  sPanel2->SetLayout(&zhurnaly_);
}

// The outer logs a third of the panel's width each (rounded to the nearest), the middle one what they leave.
void TForm1::Zhurnaly::Place(forms::TWinControl*, const forms::TRect& area) {
  const int w = area.right - area.left, h = area.bottom - area.top, tret = (w * 2 + 3) / 6;
  f_.sMemo1->SetBounds(area.left, area.top, tret, h);
  f_.sMemo3->SetBounds(area.right - tret, area.top, tret, h);
  f_.sMemo2->SetBounds(area.left + tret, area.top, w - 2 * tret, h);
}

// Each log gives way down to its frame and bar: three of the widest of those.
forms::TSize TForm1::Zhurnaly::LeastSize(forms::TWinControl*, const forms::TRect&) {
  forms::TSize least{0, 0};
  for (skin::TsMemo* m : {f_.sMemo1, f_.sMemo2, f_.sMemo3}) {
    const forms::TSize own = m->LeastSize();
    least = {std::max<int>(least.cx, 3 * own.cx), std::max<int>(least.cy, own.cy)};
  }
  return least;
}

void TForm1::sozdatKorobkuPlitok() {
  sScrollBox1 = rtl::CreateObject<skin::TsScrollBox>(this);
  sScrollBox1->SetParent(this);
  sScrollBox1->SetAlign(TAlign::alClient);
  sScrollBox1->OnResize = [this](rtl::TObject*) { rasstavit_plitki(); };
  sScrollBox1->SetTabOrder(sPanel2->TabOrder());  // the tiles before the logs below them
}

TForm1::~TForm1() {
  setConsoleView(nullptr);
  zaregistrirovat(static_cast<GlavnoeOkno*>(nullptr));
  ftp_status = {};
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate() {
  // Deliberate: the three logs are the window's only text boxes: it holds no rich edits to clear. The Дилок 7Т2 page's
  // state (its calibration-mode flag, its settings texts "0" and values 0) is set up with that page's own unit, as the
  // program starts (devices::sbrosit_DK72): the console, which the device pages build on, does not reach it.
  sMemo1->Clear();
  sMemo2->Clear();
  sMemo3->Clear();
  sLabel3->SetCaption(u"");
  resetProcessState();  // empty lists, no device, vybrannoe_ustroistvo -1
  ryad_plitki = 1;
  kolonka_plitki = 0;
  lampa_svyazi = sozdat_lampu(1);
  lampa_ftp = sozdat_lampu(5);
  rasstavitPaneli();
  WindowProc = [this, base = WindowProc](forms::TMessage& m) {
    if (m.Msg == WM_UPRAVLENIE)
      upravlenie();
    else
      base(m);
  };
}

forms::TShape* TForm1::sozdat_lampu(int panel) {
  int left = 0;
  for (int i = 0; i <= panel; ++i) left += kShirinaPaneley[i];
  auto* lampa = new forms::TShape(this);
  lampa->SetParent(sStatusBar1);
  lampa->SetShape(forms::TShapeType::stCircle);
  lampa->SetBounds(left - kOtstupLampy, 3, 15, 15);
  lampa->Brush()->SetColor(forms::clRed);
  lampa->SetVisible(true);
  return lampa;
}

std::array<int, 8> TForm1::shirinyPaneley(int shirina) const {
  const forms::TDesignScale px{sPanel1->CurrentPPI()};
  std::array<int, 8> w;
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = px(kShirinaPaneley[i]);
  std::array<std::pair<int, int>, kUstupayut.size()> ustupayut;
  for (std::size_t i = 0; i < ustupayut.size(); ++i) ustupayut[i] = {kUstupayut[i].first, px(kUstupayut[i].second)};
  const std::vector<int> shiriny = forms::SharedPanelWidths(w, ustupayut, px(kRuchka), shirina);
  std::copy(shiriny.begin(), shiriny.end(), w.begin());
  return w;
}

// The lamps stand where sozdat_lampu put them in their panels: kOtstupLampy left of the panel's right edge.
void TForm1::rasstavitPaneli() {
  const std::array<int, 8> w = shirinyPaneley(sStatusBar1->ClientWidth());
  forms::TStatusPanels* paneli = sStatusBar1->Panels();
  paneli->BeginUpdate();
  for (std::size_t i = 0; i < w.size(); ++i)
    if (paneli->Items(static_cast<int>(i))->Width() != w[i]) paneli->Items(static_cast<int>(i))->SetWidth(w[i]);
  paneli->EndUpdate();
  const std::array<std::pair<forms::TShape*, int>, 2> lampy = {{{lampa_svyazi, 1}, {lampa_ftp, 5}}};
  for (auto [lampa, panel] : lampy) {
    if (!lampa) continue;
    int left = -forms::MulDiv(kOtstupLampy, sPanel1->CurrentPPI(), 96);
    for (int i = 0; i <= panel; ++i) left += w[static_cast<std::size_t>(i)];
    if (lampa->Left() != left) lampa->SetLeft(left);
  }
}

// What the window's layout cannot know: the tile box keeps a share of the height (the splitter stops there, so logs
// dragged taller never need a larger window), and the status bar is as narrow as its panels that give way let it.
void TForm1::zadatNaimenshie() {
  const forms::TDesignScale px{sPanel1->CurrentPPI()};
  sScrollBox1->Constraints()->SetMinHeight(px(kKorobkaPlitok));
  Splitter1->SetMinSize(px(kKorobkaPlitok));
  int paneli = px(kRuchka);
  for (int w : shirinyPaneley(0)) paneli += w;
  sStatusBar1->Constraints()->SetMinWidth(paneli);
}

// The window's least size is its layout's: the strip's rows at their least width above the least of the tile box,
// the splitter, the logs at the height they have and the status bar. A work area smaller than that holds the window
// all the same: its least size goes no further than the work area, as a window fitted to a smaller one has it lowered.
void TForm1::ogranichitRazmer() {
  // Minimised, the window has no frame or client of its own to measure: its least is taken again once restored.
  if (HandleAllocated() && win::IsIconic(Handle())) return;
  forms::TSize least = SmallestSize();
  if (least.cx == naimenshii_.cx && least.cy == naimenshii_.cy) return;
  naimenshii_ = least;
  if (forms::Screen) {
    const forms::TRect wa = forms::Screen->WorkAreaRect();
    least = {std::min<int>(least.cx, wa.right - wa.left), std::min<int>(least.cy, wa.bottom - wa.top)};
  }
  Constraints()->SetMinWidth(least.cx);
  Constraints()->SetMinHeight(least.cy);
}

void TForm1::ChangeScale(int M, int D) {
  masshtab_ = true;
  forms::TForm::ChangeScale(M, D);
  masshtab_ = false;
  rasstavitPaneli();
  zadatNaimenshie();
  ogranichitRazmer();
}

skin::TsMemo* TForm1::memoZhurnala(Log log) const {
  return log == Log::Sobytiya ? sMemo1 : log == Log::Obmen ? sMemo2 : sMemo3;
}

void TForm1::Zhurnal(Log log, const String& text) { ZhurnalTeksty(log, {&text, 1}); }

void TForm1::ZhurnalTeksty(Log log, std::span<const String> texts) {
  if (texts.empty()) return;
  if (log == Log::Ftp && uderzhanie_) return uderzhatZapisi(texts);
  dobavitVZhurnal(memoZhurnala(log)->Lines(), zapisiZhurnala(texts));
}

void TForm1::ZhurnalStroki(Log log, std::span<const std::string_view> lines) {
  // Each line takes at least one of the log's: those before the last kStrokZhurnala would only be pushed out again
  // by the ones after them, and are not laid out at all (a listing of a full folder logs some 90,000 names).
  if (lines.size() > std::size_t(kStrokZhurnala)) lines = lines.last(kStrokZhurnala);
  std::vector<String> texts;
  texts.reserve(lines.size());
  for (std::string_view line : lines) texts.push_back(rtl::AnsiToString(line));
  ZhurnalTeksty(log, texts);
}

// Stamped as they arrive, kept in order; only the batches that can still show once the log has taken them all are
// kept: each line takes at least one of the log's, so a batch wholly before the last kStrokZhurnala lines would
// only be pushed out again. A batch is written out as lines only when the log takes it: most of a backlog's are
// pushed out before (every file read logs its whole text).
void TForm1::uderzhatZapisi(std::span<const String> texts) {
  int strok = 0;
  for (const String& text : texts) strok += strokVTekste(text);
  uderzhannye_.push_back({rtl::Now(), std::vector<String>(texts.begin(), texts.end()), strok});
  uderzhano_strok_ += strok;
  while (uderzhano_strok_ - uderzhannye_.front().strok >= kStrokZhurnala) {
    uderzhano_strok_ -= uderzhannye_.front().strok;
    uderzhannye_.pop_front();
  }
}

void TForm1::UderzhanieVida(bool on) {
  uderzhanie_ = on;
  if (on) return sStatusBar1->Panels()->BeginUpdate();
  sStatusBar1->Panels()->EndUpdate();
  if (uderzhannye_.empty()) return;
  // The held batches go in as one, which leaves the log as taking each in turn would: the same lines, each with
  // the stamp of when it was logged.
  String vse;
  for (const Uderzhannoe& o : uderzhannye_) zapisatPartiyu(vse, o.moment, o.teksty);
  uderzhannye_.clear();
  uderzhano_strok_ = 0;
  dobavitVZhurnal(sMemo3->Lines(), vse);
}

void TForm1::StatusPanel(int panel, const String& text) {
  if (panel >= 0 && panel < sStatusBar1->Panels()->Count()) sStatusBar1->Panels()->Items(panel)->SetText(text);
}

void TForm1::LampaSvyazi(rtl::Integer color) { lampa_svyazi->Brush()->SetColor(static_cast<forms::TColor>(color)); }

void TForm1::SpisokPortov(rtl::TStrings* ports) { sComboBox1->Items()->Assign(ports); }

void TForm1::SetPovtory(rtl::Integer value) { SpinEdit1->SetValue(value); }

void TForm1::SetLabel3(const String& text) { sLabel3->SetCaption(text); }

void TForm1::sButton1Click(rtl::TObject*) {
  // The field at fault takes the focus, for the operator to put it right.
  const auto otkazat = [](const String& soobshchenie, forms::TWinControl* pole) {
    otkaz(soobshchenie);
    fokus_na(pole);
  };
  String port = sComboBox1->Text();
  if (port.size() < 4) return otkazat(u"Не выбран порт", sComboBox1);
  String nomer = sMaskEdit1->Text();
  // The edit's text is its ten digits only when all ten were typed: a place left blank between them shows as a
  // blank in it.
  if (nomer.size() != 10 || !tolko_cifry(nomer)) return otkazat(u"Нет номера телефона", sMaskEdit1);
  imya_porta.set(port);  // keeps the first six characters
  StatusPanel(0, u" " + imya_porta.str());
  SozdatLTR(u"8" + nomer);
  if (Form3) Form3->OchistitVSE();
  if (OchistitOkna) OchistitOkna();
  perestroit_plitki();
  if (Form2) Form2->pusk_terminala();
}

void TForm1::sButton2Click(rtl::TObject*) {
  String nomer = poluchit_parametr(1, 0);
  if (nomer.empty()) return;
  ustanovit_vremya = sCheckBox1->Checked();
  if (Form2) Form2->nabor_nomera(nomer, deistviya::Opros);
}

void TForm1::sButton3Click(rtl::TObject*) {
  if (Form6) Form6->ShowModal();
}

void TForm1::sButton4Click(rtl::TObject*) {
  if (Form2) Form2->otboi();
}

void TForm1::sButton5Click(rtl::TObject*) {
  if (Form10) Form10->ShowModal();
}

// The box brings a typed number within its bounds only as the focus leaves it; a call may end before that.
void TForm1::SpinEdit1Change(rtl::TObject*) {
  ostalos_povtorov = static_cast<rtl::Integer>(SpinEdit1->CheckValue(SpinEdit1->Value())) - 1;
}

void TForm1::upravlenie() {
  if (vybrannoe_ustroistvo < 0 || vybrannoe_ustroistvo >= spisok_ustroistv.Count()) return;
  forms::TCustomForm* okno = oknoVida(ustroistvo(vybrannoe_ustroistvo).tip);
  if (okno && !okno->Visible()) okno->ShowModal();  // a second double-click while it is open asks for nothing
}

void TForm1::perestroit_plitki() {
  udalit_plitki();
  for (rtl::Integer i = 0; i < spisok_ustroistv.Count(); ++i) dobavit_plitku();
}

void TForm1::udalit_plitki() {
  for (auto it = plitki.rbegin(); it != plitki.rend(); ++it) (*it)->Free();
  plitki.clear();
  ryad_plitki = 1;
  kolonka_plitki = 0;
}

void TForm1::dobavit_plitku() {
  const int n = static_cast<int>(plitki.size());
  auto* frame = new TFrame2(sScrollBox1);
  frame->SetName(u"MyFrame" + IntToStr(n + 1));
  frame->SetTag(n);
  frame->StringGrid1->SetTag(n);
  frame->sPanel1->SetTag(n);
  frame->sPanel1->SetCaption(nazvanie_ustroistva(n));
  frame->ZapolnitStroki();
  frame->OnOpen = [this] { win::PostMessageW(Handle(), WM_UPRAVLENIE, 0, 0); };
  // Put in the box first, which makes it as large as the box is drawn (the window has been drawn for the desktop's
  // density since), and hidden until placed: shown first, it would paint at the box's corner and again in its place.
  frame->SetVisible(false);
  frame->SetParent(sScrollBox1);
  postavit_plitku(frame);
  frame->SetVisible(true);
  plitki.push_back(frame);
}

void TForm1::postavit_plitku(TFrame2* frame) {
  ++kolonka_plitki;
  // The first tile of a row stays in it, even where the box is narrower than a tile: moved to the next row, it would
  // leave its own empty.
  if (kolonka_plitki > 1 && sScrollBox1->Width() < frame->Width() * kolonka_plitki) {
    kolonka_plitki = 1;
    ++ryad_plitki;
  }
  // The place is in the box's content; the children stand where the bars have scrolled it.
  frame->SetBounds(frame->Width() * (kolonka_plitki - 1) - sScrollBox1->HorzScrollBar()->Position(),
                   frame->Height() * (ryad_plitki - 1) - sScrollBox1->VertScrollBar()->Position(), frame->Width(),
                   frame->Height());
}

void TForm1::rasstavit_plitki() {
  ryad_plitki = 1;
  kolonka_plitki = 0;
  // The box sets its bars once, for all the tiles in their new places.
  sScrollBox1->DisableAlign();
  for (TFrame2* frame : plitki) postavit_plitku(frame);
  sScrollBox1->EnableAlign();
}

}  // namespace console
