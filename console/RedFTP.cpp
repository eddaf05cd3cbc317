#include "console/RedFTP.h"

#include <algorithm>
#include <array>
#include <optional>

#include "console/Hooks.h"
#include "console/Razbor.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace console {

NastroikiFtp nastroiki_ftp;
FtpStatusView ftp_status;
TForm6* Form6 = nullptr;

namespace {

using rtl::String;
using tmx::TFtpRequest;

// Refusals of the same name in a row after which it is passed over, so that newer files are read.
constexpr int kOtkazovDoPropuska = 3;

// How old a file's last change must be for the poll to take it as ended by its uploader: a file whose name is
// stamped that long ago is deleted, when asked, and an event list that has not grown for that long is taken as
// complete.
constexpr std::uint64_t kChasMs = 60 * 60 * 1000;
constexpr rtl::TDateTime kChas = double(kChasMs) / (24 * kChasMs);

String Widen(const rtl::AnsiString& s) { return rtl::AnsiToString(s); }
String Num(std::int64_t v) { return rtl::IntToStr(v); }

bool Contains(const String& s, const char16_t* part) { return s.find(part) != String::npos; }

void Lampa(forms::TColor c) {
  if (ftp_status.lampa) ftp_status.lampa(c);
}
void Panel(int i, const String& text) {
  if (ftp_status.panel) ftp_status.panel(i, text);
}

// The order in which the poll reads names: their bytes as their text orders, without case.
bool NameBefore(std::string_view a, std::string_view b) { return rtl::AnsiCompareText(a, b) < 0; }

// A modal window asked to close whose loop cannot end yet: it lies under a blocking call that pumps the messages.
// A modal window whose loop runs above the call has closed by the time the pump returns, so only those under it are
// found.
forms::TCustomForm* ZakryvaemoeOkno() {
  for (int i = 0; i < forms::Screen->FormCount(); ++i) {
    forms::TCustomForm* okno = forms::Screen->Forms(i);
    if (okno->FormState().Contains(forms::TFormStateFlag::fsModal) && okno->ModalResult() != forms::mrNone) return okno;
  }
  return nullptr;
}

// Deliberate: the poll's client cuts its session when a modal window it runs under is closed. A session's blocking
// calls pump messages, so the session runs in whatever loop the poll timer fired in, often a modal window's (the
// FTP settings, or any other the operator has open), and that loop cannot end before the session does: up to the
// time-out, or the session's bound for a server that trickles. When the operator closes such a window, the session
// is cut as a time-out cuts it: the request under way fails and is logged, the session ends with QUIT, the lamp
// goes red and the next tick starts over. Holding sessions back while a modal window is open would instead stop
// the poll for as long as a dialog stays open.
class TKlientOprosa : public tmx::TFtpClient {
 public:
  using tmx::TFtpClient::TFtpClient;
  void MessagePump() override {
    tmx::TFtpClient::MessagePump();
    if (!Connected()) return;
    if (forms::TCustomForm* okno = ZakryvaemoeOkno()) {
      v_zhurnal_ftp(u"Окно \"" + okno->Caption() + u"\" закрывается: сеанс прерван");
      AbortAsync();
    }
  }
};

}  // namespace

TForm6::TForm6(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  SetCaption(u"Соеденение с FTP сервером");
  SetBorderStyle(forms::TFormBorderStyle::bsToolWindow);
  SetPosition(forms::TPosition::poMainFormCenter);
  SetClientSize(330, 300);

  const char16_t* labels[] = {u"Адрес", u"Порт", u"Папка", u"Логин", u"Пароль", u"Имя устройства"};
  skin::TsEdit** edits[] = {&sEdit1, &sEdit2, &sEdit3, &sEdit4, &sEdit5, &sEdit6};
  // Deliberate: each field takes no more than its setting keeps: a longer password or name would be cut unseen on
  // "ОК" and the server would refuse it without a word of why.
  const int longest[] = {nastroiki_ftp.adres.kMax, nastroiki_ftp.port.kMax,  nastroiki_ftp.papka.kMax,
                         nastroiki_ftp.login.kMax, nastroiki_ftp.parol.kMax, nastroiki_ftp.imya_ustroistva.kMax};
  for (int i = 0; i < 6; ++i) {
    auto* label = rtl::CreateObject<skin::TsLabel>(this);
    label->SetParent(this);
    label->SetBounds(8, 12 + i * 30, 110, 20);
    label->SetCaption(labels[i]);
    *edits[i] = rtl::CreateObject<skin::TsEdit>(this);
    (*edits[i])->SetParent(this);
    (*edits[i])->SetBounds(120, 8 + i * 30, 200, 24);
    (*edits[i])->SetMaxLength(longest[i]);
  }
  // Deliberate: the account's password is not shown to whoever looks at the operator's screen. A dot, as the skin
  // draws the mask of a field without the focus: the field shows the same whether or not it has the focus.
  sEdit5->SetPasswordChar(u'\u25CF');
  sCheckBox1 = rtl::CreateObject<skin::TsCheckBox>(this);
  sCheckBox1->SetParent(this);
  sCheckBox1->SetBounds(8, 190, 310, 20);
  sCheckBox1->SetCaption(u"  Стирать прочитанные сообщения");
  sCheckBox2 = rtl::CreateObject<skin::TsCheckBox>(this);
  sCheckBox2->SetParent(this);
  sCheckBox2->SetBounds(8, 216, 310, 20);
  sCheckBox2->SetCaption(u"  Разрешить чтение данных с FTP");

  sButton1 = rtl::CreateObject<skin::TsButton>(this);
  sButton1->SetParent(this);
  sButton1->SetBounds(140, 260, 85, 27);
  sButton1->SetCaption(u"ОК");
  sButton1->OnClick = [this](rtl::TObject* s) { sButton1Click(s); };
  sButton2 = rtl::CreateObject<skin::TsButton>(this);
  sButton2->SetParent(this);
  sButton2->SetBounds(235, 260, 85, 27);
  sButton2->SetCaption(u"Отмена");
  // Deliberate: Esc closes the dialog without storing, as in any modal dialog.
  sButton2->SetCancel(true);
  sButton2->OnClick = [this](rtl::TObject* s) { sButton2Click(s); };

  FtpClient1 = tmx::TTmxWndControl::Create<TKlientOprosa>(nullptr);
  FtpClient1->Timeout = 60;
  FtpClient1->Port = u"ftp";
  FtpClient1->SetBinary(true);
  FtpClient1->OnSessionConnected = [this](rtl::TObject* s, std::uint16_t e) { FtpClient1SessionConnected(s, e); };
  FtpClient1->OnSessionClosed = [this](rtl::TObject* s, std::uint16_t e) { FtpClient1SessionClosed(s, e); };
  FtpClient1->OnDisplayFile = [this](rtl::TObject* s, String& m) { FtpClient1DisplayFile(s, m); };
  FtpClient1->OnProgress64 = [this](rtl::TObject*, std::int64_t n, bool& abort) { TransferProgress(n, abort); };
  FtpClient1->OnRequestDone = [this](rtl::TObject* s, TFtpRequest rq, std::uint16_t e) {
    FtpClient1RequestDone(s, rq, e);
  };

  Timer1 = new forms::TTimer(this);
  Timer1->SetInterval(10000);
  Timer1->SetOnTimer([this](rtl::TObject* s) { Timer1Timer(s); });

  OnCreate = [this](rtl::TObject* s) { FormCreate(s); };
  OnShow = [this](rtl::TObject* s) { FormShow(s); };
  OnDestroy = [this](rtl::TObject* s) { FormDestroy(s); };
}

TForm6::~TForm6() {
  if (Form6 == this) Form6 = nullptr;
}

void TForm6::FormCreate(rtl::TObject*) {
  nastroiki_ftp = {};
  Data = new rtl::TStringStream();
  FPosledneiVremiy = 0;
  FPosledneeImya.clear();
}

void TForm6::FormDestroy(rtl::TObject*) {
  Timer1->SetEnabled(false);
  if (FtpClient1) {
    FtpClient1->OnRequestDone = nullptr;
    FtpClient1->SetLocalStream(nullptr);
    FtpClient1->Free();
    FtpClient1 = nullptr;
  }
  Spis.clear();
  rtl::FreeAndNil(Spisok);
  rtl::FreeAndNil(Data);
}

void TForm6::FormShow(rtl::TObject*) {
  sEdit1->SetText(Widen(nastroiki_ftp.adres.s));
  sEdit2->SetText(Widen(nastroiki_ftp.port.s));
  sEdit3->SetText(Widen(nastroiki_ftp.papka.s));
  sEdit4->SetText(Widen(nastroiki_ftp.login.s));
  sEdit5->SetText(Widen(nastroiki_ftp.parol.s));
  sEdit6->SetText(Widen(nastroiki_ftp.imya_ustroistva.s));
  sCheckBox1->SetChecked(nastroiki_ftp.stirat_prochitannye);
  sCheckBox2->SetChecked(nastroiki_ftp.razreshit_chtenie);
}

void TForm6::sButton1Click(rtl::TObject*) {
  const std::pair<skin::TsEdit*, const char16_t*> required[] = {{sEdit1, u"Нет адреса FTP"},
                                                                {sEdit2, u"Не введён номер порта FTP"},
                                                                {sEdit4, u"Нет логина для доступа к FTP"},
                                                                {sEdit5, u"Нет пароля для доступа к FTP"},
                                                                {sEdit6, u"Нет имени устройства"}};
  for (auto& [edit, message] : required) {
    if (edit->Text().empty()) {
      win::MessageBeep(win::MB_ICONHAND);
      forms::Application->MessageBox(message, Caption(), win::MB_OK | win::MB_ICONHAND);
      return;
    }
  }
  auto narrow = [](skin::TsEdit* e) { return rtl::StringToAnsi(rtl::Trim(e->Text())); };
  nastroiki_ftp.adres.set(narrow(sEdit1));
  nastroiki_ftp.port.set(narrow(sEdit2));
  rtl::AnsiString papka = narrow(sEdit3);
  nastroiki_ftp.papka.set(papka.empty() ? "/" : papka);
  nastroiki_ftp.login.set(narrow(sEdit4));
  nastroiki_ftp.parol.set(narrow(sEdit5));
  nastroiki_ftp.imya_ustroistva.set(narrow(sEdit6));
  nastroiki_ftp.stirat_prochitannye = sCheckBox1->Checked();
  nastroiki_ftp.razreshit_chtenie = sCheckBox2->Checked();
  FPosledneiVremiy = 0;  // the next session reads every matching file again
  FPosledneeImya.clear();
  FVperedi.clear();
  FDopisyvaemye.clear();  // read whole again, as every other file
  Zakryt(forms::mrOk);
}

void TForm6::sButton2Click(rtl::TObject*) { Zakryt(forms::mrCancel); }

void TForm6::Zakryt(forms::TModalResult Rezultat) {
  if (FormState().Contains(forms::TFormStateFlag::fsModal))
    SetModalResult(Rezultat);
  else
    Close();
}

bool TForm6::SettingsComplete() {
  const auto& n = nastroiki_ftp;
  return !n.adres.s.empty() && !n.port.s.empty() && !n.login.s.empty() && !n.parol.s.empty() &&
         !n.imya_ustroistva.s.empty();
}

void TForm6::Timer1Timer(rtl::TObject*) {
  Timer1->SetEnabled(false);
  Timer1->SetInterval(30000);
  if (SessionOverdue())
    FtpClient1->AbortAsync();  // the request under way ends as failed, and the session with it
  else if (SettingsComplete() && nastroiki_ftp.razreshit_chtenie)
    StartPoll();
  Timer1->SetEnabled(true);
}

void TForm6::StartPoll() {
  if (!nastroiki_ftp.razreshit_chtenie || FtpClient1->Connected()) return;
  FtpClient1->HostName = Widen(nastroiki_ftp.adres.s);
  FtpClient1->Port = Widen(nastroiki_ftp.port.s);
  FtpClient1->UserName = Widen(nastroiki_ftp.login.s);
  FtpClient1->PassWord = Widen(nastroiki_ftp.parol.s);
  FtpClient1->HostDirName = Widen(nastroiki_ftp.papka.s);
  FtpClient1->SetBinary(true);
  FtpClient1->SetPassive(true);
  FSessionStart = rtl::clock::NowMs();
  ++FSeans;
  FtpClient1->OpenAsync();
}

// A tile rebuild held while the session's files were applied is done as it ends, however it ends.
void TForm6::QuitSession() {
  konec_uderzhaniya();
  FtpClient1->QuitAsync();
}

void TForm6::NewData() {
  FtpClient1->SetLocalStream(nullptr);
  delete Data;
  Data = new rtl::TStringStream();
}

void TForm6::StartListing() {
  TekUrl.clear();
  NewListing();
  FtpClient1->HostFileName = TekUrl;
  FtpClient1->HostDirName = Widen(nastroiki_ftp.papka.s);
  FtpClient1->SetLocalStream(Spisok);
  FtpClient1->LsAsync();
}

// The names of the last listing are let go, and a new listing is taken in.
void TForm6::NewListing() {
  FtpClient1->SetLocalStream(nullptr);
  Spis.clear();
  FSled = 0;
  rtl::FreeAndNil(Spisok);
  Spisok = new TSpisok(nastroiki_ftp.imya_ustroistva.s, std::size_t(MaxListingBytes));
}

bool TForm6::NameMatchesDevice(std::string_view Name, std::string_view Device) {
  auto dash = Name.find('-');
  return dash == std::string_view::npos ? Device.empty() : Name.substr(0, dash) == Device;
}

bool TForm6::IsPlainFileName(std::string_view Name) {
  // Bytes no plain file name holds: control characters, DEL and the path separators. Looked up, as every name of
  // a listing is checked.
  static constexpr auto kRefused = [] {
    std::array<bool, 256> refused{};
    for (int c = 0; c < ' '; ++c) refused[c] = true;
    refused[0x7F] = refused['/'] = refused['\\'] = true;
    return refused;
  }();
  if (Name.size() > kMaxNameBytes || Name.find("..") != std::string_view::npos) return false;
  return std::none_of(Name.begin(), Name.end(), [](unsigned char c) { return kRefused[c]; });
}

// A line of a block ends in it or in a later block: lines that end in the block are taken at once, the start of
// the last one is carried to the next block. Names are sorted out on their bytes as they came (the code page maps
// the ASCII bytes looked for, and the device's name, one to one), and a name is converted only where its text is
// needed (a file fetched, a log shown), so a long listing costs no allocation per name.
rtl::Integer TForm6::TSpisok::Write(const void* Buffer, rtl::Integer Count) {
  std::string_view block(static_cast<const char*>(Buffer), std::size_t(std::max<rtl::Integer>(Count, 0)));
  FReceived += std::int64_t(block.size());
  if (!FLine.empty() || FLongLine) {
    const std::size_t end = block.find_first_of("\r\n");
    Carry(block.substr(0, end));
    if (end == std::string_view::npos) return Count;
    if (!FLongLine) Take(FLine);
    FLine.clear();
    FLongLine = false;
    block.remove_prefix(end);
  }
  const std::size_t last = block.find_last_of("\r\n");
  if (last != std::string_view::npos) {
    rtl::ForEachLine(block.substr(0, last), [this](std::string_view line) { Take(line); });
    block.remove_prefix(last + 1);
  }
  Carry(block);
  return Count;
}

// A line longer than any file name is not kept in part: it could only be refused once whole.
void TForm6::TSpisok::Carry(std::string_view Piece) {
  if (FLongLine) return;
  if (FLine.size() + Piece.size() > kMaxNameBytes) {
    FLongLine = true;
    FLine.clear();
    return;
  }
  FLine += Piece;
}

void TForm6::TSpisok::Konec() {
  if (!FLongLine && !FLine.empty()) Take(FLine);
  FLine.clear();
  FLongLine = false;
  if (FCost > FBound) Obrezat();
}

void TForm6::TSpisok::Take(std::string_view Line) {
  if ((Line.find(".mtc") == std::string_view::npos && Line.find(".err") == std::string_view::npos) ||
      !NameMatchesDevice(Line, FDevice) || !IsPlainFileName(Line))
    return;
  // Once names were dropped, a name no newer than the newest of them would be dropped by the next cut as well.
  if (!FPorog.empty() && !NameBefore(FPorog, Line)) return;
  FImena.push_back({std::uint32_t(FBytes.size()), std::uint32_t(Line.size())});
  FBytes += Line;
  FCost += Line.size() + 2;
  // A quarter of the bound is let in before a cut, so a cut comes once every many names.
  if (FCost > FBound + FBound / 4) Obrezat();
}

// The names are put in the poll's order (those since the last cut are sorted and merged into the others), the
// newest that fit the bound are kept and written afresh, and the newest of those dropped becomes the threshold:
// a name not after it could never be kept again, so it is dropped as it comes. Names equal to it go with it.
void TForm6::TSpisok::Obrezat() {
  const auto before = [this](const Imya& a, const Imya& b) { return NameBefore(View(a), View(b)); };
  const auto sorted = FImena.begin() + std::ptrdiff_t(FSorted);
  std::stable_sort(sorted, FImena.end(), before);
  std::inplace_merge(FImena.begin(), sorted, FImena.end(), before);
  std::size_t keep = FImena.size(), cost = 0;
  while (keep > 0 && cost + FImena[keep - 1].size + 2 <= FBound) cost += FImena[--keep].size + 2;
  if (keep > 0) {
    FPorog = View(FImena[keep - 1]);
    while (keep < FImena.size() && !NameBefore(FPorog, View(FImena[keep]))) cost -= FImena[keep++].size + 2;
  }
  FImena.erase(FImena.begin(), FImena.begin() + std::ptrdiff_t(keep));
  std::string bytes;
  bytes.reserve(FBound + FBound / 4 + kMaxNameBytes);  // takes every name up to the next cut without moving
  for (Imya& name : FImena) {
    const std::string_view text = View(name);
    name.at = std::uint32_t(bytes.size());
    bytes += text;
  }
  FBytes.swap(bytes);
  FSorted = FImena.size();
  FCost = cost;
}

std::vector<std::string_view> TForm6::TSpisok::Imena() const {
  std::vector<std::string_view> out;
  out.reserve(FImena.size());
  for (const Imya& name : FImena) out.push_back(View(name));
  return out;
}

void TForm6::HandleListing(std::string_view Listing) {
  NewListing();
  Spisok->WriteBuffer(Listing.data(), std::int64_t(Listing.size()));
  ListingReceived();
}

// The whole listing has come: its names are sorted and logged, the log says when older names were dropped (after
// the names, so that it is still shown once they have filled the log), and the first newer file is fetched.
void TForm6::ListingReceived() {
  Spisok->Konec();
  Spis = Spisok->Imena();
  SortFileList();
  if (Spisok->Obrezan())
    v_zhurnal_ftp(u"Список файлов устройства длиннее " + Num(MaxListingBytes / 1024) +
                  u" КБ: взяты только новейшие имена (" + Num(std::int64_t(Spis.size())) +
                  u"), более старые пропущены");
  ProcessNextFile();
}

void TForm6::SortFileList() {
  TekUrl.clear();
  // Equal names keep the server's order. A listing is often in order already, and one pass finds it so.
  if (!std::is_sorted(Spis.begin(), Spis.end(), NameBefore)) std::stable_sort(Spis.begin(), Spis.end(), NameBefore);
  FSled = 0;
  v_zhurnal_ftp(Spis);
  if (FProchitannye.empty() && FVperedi.empty() && FDopisyvaemye.empty()) return;
  std::set<String> prochitannye, vperedi;
  std::map<String, Dopisyvaemyi> dopisyvaemye;
  for (std::string_view name : Spis) {
    const String text = rtl::Trim(rtl::AnsiToString(name));
    if (FProchitannye.count(text)) prochitannye.insert(text);
    if (FVperedi.count(text)) vperedi.insert(text);
    if (const auto d = FDopisyvaemye.find(text); d != FDopisyvaemye.end())
      dopisyvaemye.insert(FDopisyvaemye.extract(d));
  }
  // A name gone from the server is forgotten: the records stay as small as the folder. A name that only fell out
  // of the newest names the listing keeps (kMaxListingBytes of them) is forgotten too, so with deletion on a file
  // read in an earlier session whose name is that old is not deleted: it stays on the server, read no more.
  FProchitannye.swap(prochitannye);
  FVperedi.swap(vperedi);
  FDopisyvaemye.swap(dopisyvaemye);
  VybratPovtory();
}

// Each list followed is fetched whole again, so what a session fetches again is bounded: the lists are taken by how
// long ago they were last fetched while their sizes then fit MaxPovtorBytes, the first whatever its size. Those
// left are named in the FTP log; having waited the longest, they are the first the next session takes.
void TForm6::VybratPovtory() {
  std::vector<std::pair<const String*, Dopisyvaemyi*>> ochered;
  for (auto& [name, d] : FDopisyvaemye) ochered.emplace_back(&name, &d);
  std::stable_sort(ochered.begin(), ochered.end(),
                   [](const auto& a, const auto& b) { return a.second->seans < b.second->seans; });
  std::int64_t bytes = 0;
  String ostavleny;
  for (auto& [name, d] : ochered) {
    const std::int64_t size = std::max<std::int64_t>(d->polucheno, 0);
    d->vEtomSeanse = name == ochered.front().first || bytes + size <= MaxPovtorBytes;
    if (d->vEtomSeanse)
      bytes += size;
    else
      ostavleny += (ostavleny.empty() ? u"" : u", ") + *name;
  }
  if (!ostavleny.empty())
    v_zhurnal_ftp(u"Списки событий оставлены до следующего опроса (за опрос заново получается не более " +
                  Num(MaxPovtorBytes / 1024) + u" КБ): " + ostavleny);
}

namespace {

// Deliberate: a fixed reading of the digits, whatever the system's date order: a name read with the wrong order
// would have time 0 and never be fetched. The same for a name's text and for its bytes as listed (digits and "-"
// are ASCII).
template <class C>
rtl::TDateTime TimeFromName(std::basic_string_view<C> Name) {
  auto dash = Name.find(C('-'));
  const std::basic_string_view<C> t = Name.substr(dash == Name.npos ? 0 : dash + 1, 12);
  if (t.size() != 12) return 0;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    const unsigned tens = unsigned(t[2 * i] - C('0')), ones = unsigned(t[2 * i + 1] - C('0'));  // > 9: no digit
    if (tens > 9 || ones > 9) return 0;
    v[i] = int(tens * 10 + ones);
  }
  rtl::TDateTime date, time;
  if (!rtl::TryEncodeDate(rtl::Word(2000 + v[0]), rtl::Word(v[1]), rtl::Word(v[2]), date) ||
      !rtl::TryEncodeTime(rtl::Word(v[3]), rtl::Word(v[4]), rtl::Word(v[5]), 0, time))
    return 0;
  return date + time;
}

}  // namespace

rtl::TDateTime TForm6::FileTimeFromName(std::u16string_view Name) { return TimeFromName(Name); }
rtl::TDateTime TForm6::FileTimeFromName(std::string_view Name) { return TimeFromName(Name); }

bool TForm6::DeletesReadFiles() const { return nastroiki_ftp.stirat_prochitannye && !FProchitannye.empty(); }

// Deliberate: only a file this console has read whole is deleted, however old its stamp: an hour-old name never
// fetched (its stamp unreadable, or passed over) would otherwise be lost unread.
bool TForm6::DeleteIfOld(const String& Name) {
  if (!DeletesReadFiles() || !FProchitannye.count(rtl::Trim(Name))) return false;
  if (rtl::Now() - kChas < FileTimeFromName(Name)) return false;
  TekUrl.clear();
  FtpClient1->HostDirName = Widen(nastroiki_ftp.papka.s);
  FtpClient1->HostFileName = Name;
  FtpClient1->DeleAsync();
  return true;
}

// A file has just been fetched: its text is logged and parsed, then it is deleted when old, and the poll goes on.
// Deliberate: a file that did not arrive whole (a state file cut short by the server or still being uploaded, an event list
// that came empty) is neither parsed nor counted as read nor deleted, and the session ends: the next one reads it
// again before any newer file, so the tiles never go back to an older state and no event is lost. A state file is
// whole when it ends as a status does. Nothing marks where an event list ends: the whole lines it has gained since
// it was last fetched are parsed at once, and it is fetched again by later sessions for what is added to it until
// it is found complete; only then is it counted as read and deleted when old. Each time it has grown, what it
// gained is logged.
void TForm6::FileFetched() {
  // Deliberate: while names of the listing remain, the tile rebuild of a file applied is held: only the last file
  // of a backlog is ever seen, and a rebuild of every tile costs far more than a file's parse. The last file's
  // rebuild, or the session's end, does it once.
  uderzhanie_vida(FSled < Spis.size());
  const String name = TekUrl;
  const rtl::AnsiString bytes = Data->DataString();
  const String text = rtl::AnsiToString(bytes);
  if (const std::string_view novoe = Neprokazannoe(name, bytes); !novoe.empty()) {
    // Mostly the whole file, whose text is made already.
    const String zapis[] = {String(), name, novoe.size() == bytes.size() ? text : rtl::AnsiToString(novoe)};
    v_zhurnal_ftp(zapis);
  }
  // A state file refused by its parser (it names more devices than a controller relays) is kept as one that came
  // incomplete: left on the server, tried again, passed over after a few tries and never deleted unread.
  const bool mtc = Contains(name, u".mtc");
  // A list followed may come empty: replaced under the same name by one whose upload has begun. It is followed on.
  const bool whole = mtc ? sostoyanie_celo(text) : FTekRod == Rod::Povtor || !text.empty();
  if (!whole || (mtc && !razbor_sostoyaniya(text))) {
    v_zhurnal_ftp(u"Файл " + name +
                  (whole ? u" не разобран: он оставлен на сервере"
                         : u" получен не целиком: он не разобран и оставлен на сервере"));
    FetchFailed();
    QuitSession();
    return;
  }
  MarkDone();
  if (Contains(name, u".err")) {
    const Dopisyvaemyi& d = RazobratDobavlennoe(name, bytes);
    // Complete once it has not changed for an hour: an upload may stall for far longer than a poll. A name that is
    // also a state file's is complete at once, as the end of the state shows it whole. A list that is empty is never
    // complete, however long it stays so: it was emptied for an upload begun again, and a file read empty is not
    // deleted.
    if (!mtc && (bytes.empty() || rtl::clock::NowMs() - d.rosla < kChasMs)) return ProcessNextFile();
    FDopisyvaemye.erase(name);
  }
  FProchitannye.insert(name);
  if (DeleteIfOld(name)) return;
  ProcessNextFile();
}

// What a fetch of a listed name would be, or nothing when the name is not fetched. A name's text is made only when
// some record could hold it.
std::optional<TForm6::Rod> TForm6::Vybor(std::string_view Name, rtl::TDateTime Time, rtl::TDateTime AheadFrom) const {
  if (!FDopisyvaemye.empty() || !FVperedi.empty()) {
    const String text = rtl::Trim(rtl::AnsiToString(Name));
    // A list followed is fetched again only when this session's bound on those leaves room for it.
    if (const auto d = FDopisyvaemye.find(text); d != FDopisyvaemye.end())
      return d->second.vEtomSeanse ? std::optional(Rod::Povtor) : std::nullopt;
    // A name read while ahead is not read again, not even once the clock has passed its stamp.
    if (FVperedi.count(text)) return std::nullopt;
  }
  if (Time > AheadFrom) return Rod::Vperedi;
  // Deliberate: a name stamped as the last one read is still fetched when it sorts after that one: a state file and
  // an event list of one moment are both read, where the stamp alone would leave the second unread for good.
  if (Time > FPosledneiVremiy ||
      (Time == FPosledneiVremiy && Time != 0 && rtl::CompareText(rtl::AnsiToString(Name), FPosledneeImya) > 0))
    return Rod::Novyi;
  return std::nullopt;
}

void TForm6::ProcessNextFile() {
  // A name stamped past this moment is ahead of the console's clock: it is read once, by name, and leaves the
  // marker where it is, so the files stamped before it that come later are still read.
  const rtl::TDateTime aheadFrom = rtl::Now() + kAheadMargin;
  // The names are taken in order by an index: removing each from the front would move all the others.
  while (FSled < Spis.size()) {
    const std::string_view name = Spis[FSled++];
    const rtl::TDateTime t = FileTimeFromName(name);
    if (const std::optional<Rod> rod = Vybor(name, t, aheadFrom)) {
      FTekVremiy = t;
      FTekRod = *rod;
      TekUrl = rtl::Trim(rtl::AnsiToString(name));
      Panel(6, u" " + Num(std::int64_t(Spis.size() - FSled)));
      Panel(7, u" " + TekUrl);
      Fetch();
      return;
    }
    // A name is converted to be looked up only when some read file may be deleted.
    if (DeletesReadFiles() && DeleteIfOld(rtl::AnsiToString(name))) return;
  }
  v_zhurnal_ftp(u"Всё прочитано");
  QuitSession();
}

// The file being read is fetched whole into a new stream. An event list followed is fetched whole too, never from
// a position (REST): a server that ignores the position, or answers it with a code other than a refusal, sends the
// whole file where the rest of it was asked for, and the lines parsed before would be taken for new ones.
void TForm6::Fetch() {
  NewData();
  FtpClient1->HostFileName = TekUrl;
  FtpClient1->HostDirName = Widen(nastroiki_ftp.papka.s);
  FtpClient1->SetLocalStream(Data);
  FtpClient1->GetAsync();
}

// The fetch of the file being read failed: refused, cut off, timed out, or the file came incomplete. After a few
// failures in a row the poll passes over it, as if read, and goes on with the newer files; never read whole, it is
// never deleted.
void TForm6::FetchFailed() {
  if (TekUrl != FOtkazImya) {
    FOtkazImya = TekUrl;
    FOtkazov = 0;
  }
  if (++FOtkazov < kOtkazovDoPropuska) return;
  v_zhurnal_ftp(u"Файл " + TekUrl + u" не удаётся прочитать " + Num(FOtkazov) +
                u" раза подряд: он пропущен и оставлен на сервере");
  PassOver();
}

// The file being fetched counts as read for the order of the poll, whether it was read or passed over: newer
// files are read next. A name stamped ahead of the clock is remembered instead of moving the marker; an event list
// fetched again was counted so when it was first fetched.
void TForm6::MarkDone() {
  switch (FTekRod) {
    case Rod::Novyi:
      FPosledneiVremiy = FTekVremiy;
      FPosledneeImya = TekUrl;
      break;
    case Rod::Vperedi: FVperedi.insert(TekUrl); break;
    case Rod::Povtor: break;
  }
  // Only the name's own fetch ends its run of failures: another file read between two of them (an event list
  // fetched again by every session) leaves the count as it is.
  if (TekUrl == FOtkazImya) {
    FOtkazImya.clear();
    FOtkazov = 0;
  }
}

// The file being fetched is passed over for good: an event list read in part is not fetched again either.
void TForm6::PassOver() {
  MarkDone();
  FDopisyvaemye.erase(TekUrl);
}

namespace {

// A fingerprint of bytes, to tell whether a list still holds what it held. Kept only while the program runs.
std::size_t Otpechatok(std::string_view Bytes) { return std::hash<std::string_view>{}(Bytes); }

// Whether Bytes begin with the Length bytes whose fingerprint is Print (none do when Length is negative).
bool NachinayutsyaS(std::string_view Bytes, std::int64_t Length, std::size_t Print) {
  return Length >= 0 && std::uint64_t(Length) <= Bytes.size() &&
         Otpechatok(Bytes.substr(0, std::size_t(Length))) == Print;
}

// Which of the keys Novye are among Bylye, each key of Bylye standing for one line, so a line twice in Novye is
// found only while Bylye hold it twice; the first lines of a key are those found. The keys found are taken out of
// Bylye, the others keep their order. Sorted copies of the indexes: a replaced list of many lines costs no more than
// sorting them.
std::vector<bool> Naiti(const std::vector<std::uint64_t>& Novye, std::vector<std::uint64_t>& Bylye) {
  std::vector<bool> naideny(Novye.size());
  if (Novye.empty() || Bylye.empty()) return naideny;
  const auto poryadok = [](const std::vector<std::uint64_t>& keys) {
    std::vector<std::uint32_t> at(keys.size());
    for (std::uint32_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    return at;
  };
  const std::vector<std::uint32_t> n = poryadok(Novye), b = poryadok(Bylye);
  std::vector<bool> vzyaty(Bylye.size());
  for (std::size_t i = 0, j = 0; i < n.size() && j < b.size();) {
    if (Novye[n[i]] < Bylye[b[j]]) {
      ++i;
    } else if (Bylye[b[j]] < Novye[n[i]]) {
      ++j;
    } else {
      naideny[n[i++]] = true;
      vzyaty[b[j++]] = true;
    }
  }
  std::size_t kept = 0;
  for (std::size_t j = 0; j < Bylye.size(); ++j)
    if (!vzyaty[j]) Bylye[kept++] = Bylye[j];
  Bylye.resize(kept);
  return naideny;
}

}  // namespace

// What of a fetch the log has not shown: a list followed has had the bytes of its last fetch shown, and only what
// came after them is logged, all of it when it no longer begins with them (it was replaced).
std::string_view TForm6::Neprokazannoe(const String& Name, std::string_view Bytes) const {
  const auto d = FDopisyvaemye.find(Name);
  if (d == FDopisyvaemye.end() || !NachinayutsyaS(Bytes, d->second.polucheno, d->second.otpechatokPoluchennogo))
    return Bytes;
  return Bytes.substr(std::size_t(d->second.polucheno));
}

// A list followed, fetched whole. While it begins with the lines parsed before (their length and fingerprint),
// only the whole lines after them are parsed, a partial last line waiting for its end (the parser takes a line at
// its CR; an LF after a CR already parsed ends that line). One that no longer does was replaced under the same name
// (shorter, or its beginning changed, or emptied for an upload begun again): all its whole lines are looked at, and
// only those not parsed from it before are parsed, so no event is parsed twice, which would also set its device
// back to an older state, nor skipped. Lines are known by a key of their bytes; a line too short to carry an event
// is not parsed, as the parser would skip it. What was fetched, and when it last changed, is noted.
const TForm6::Dopisyvaemyi& TForm6::RazobratDobavlennoe(const String& Name, std::string_view Bytes) {
  Dopisyvaemyi& d = FDopisyvaemye[Name];
  d.seans = FSeans;
  if (std::int64_t(Bytes.size()) != d.polucheno || !NachinayutsyaS(Bytes, d.polucheno, d.otpechatokPoluchennogo))
    d.rosla = rtl::clock::NowMs();
  std::size_t from = 0;
  if (d.razobrano == 0 || NachinayutsyaS(Bytes, d.razobrano, d.otpechatokRazobrannogo)) {
    from = std::size_t(d.razobrano);
    if (from > 0 && Bytes[from - 1] == '\r' && Bytes.substr(from, 1) == "\n") ++from;
  } else {
    v_zhurnal_ftp(u"Файл " + Name + u" начинается не так, как прочитанный прежде: разбираются его строки, " +
                  u"которых не было среди разобранных");
    d.prezhnie.insert(d.prezhnie.end(), d.nachalo.begin(), d.nachalo.end());
    d.nachalo.clear();
  }
  // The whole lines from there, as the parser splits them: each up to its CR, the next after the CR and an LF.
  std::vector<std::string_view> stroki;
  std::vector<std::uint64_t> klyuchi;
  std::size_t end = from;
  for (std::size_t cr; (cr = Bytes.find('\r', end)) != std::string_view::npos;) {
    const std::string_view stroka = Bytes.substr(end, cr + 1 - end);
    end = cr + 1 + (Bytes.substr(cr + 1, 1) == "\n");
    if (stroka.size() < kMinStroka) continue;
    stroki.push_back(stroka);
    klyuchi.push_back(Otpechatok(stroka));
  }
  // The key of a line parsed from the list's earlier contents finds the same line again in these.
  const std::vector<bool> razobrany = Naiti(klyuchi, d.prezhnie);
  std::string novoe;
  for (std::size_t i = 0; i < stroki.size(); ++i)
    if (!razobrany[i]) novoe += stroki[i];
  d.nachalo.insert(d.nachalo.end(), klyuchi.begin(), klyuchi.end());
  if (d.prezhnie.size() > MaxPrezhnih) {
    v_zhurnal_ftp(u"Файл " + Name + u": из строк его прежнего содержимого помнятся только последние " +
                  Num(std::int64_t(MaxPrezhnih)) + u"; более старые, если появятся в нём снова, будут разобраны снова");
    d.prezhnie.erase(d.prezhnie.begin(), d.prezhnie.end() - std::ptrdiff_t(MaxPrezhnih));
  }
  d.razobrano = std::int64_t(end);
  d.otpechatokRazobrannogo = Otpechatok(Bytes.substr(0, end));
  d.polucheno = std::int64_t(Bytes.size());
  d.otpechatokPoluchennogo = Otpechatok(Bytes);
  if (!novoe.empty()) razbor_sobytii(rtl::AnsiToString(novoe));
  DerzhatVPredelah(Name);
  return FDopisyvaemye.at(Name);
}

// Past either bound of the lists followed (their count, or the lines remembered of them) the one quiet the longest,
// other than the list just parsed, is dropped: it is left on the server as it was read, neither fetched again nor
// deleted, and the log says so, as lines added to it later are not read.
void TForm6::DerzhatVPredelah(const String& Name) {
  const auto strok = [this] {
    std::size_t n = 0;
    for (const auto& [name, d] : FDopisyvaemye) n += d.nachalo.size() + d.prezhnie.size();
    return n;
  };
  for (std::size_t n = strok(); FDopisyvaemye.size() > kMaxDopisyvaemyh || n > MaxStrok; n = strok()) {
    auto tishe = FDopisyvaemye.end();
    for (auto i = FDopisyvaemye.begin(); i != FDopisyvaemye.end(); ++i)
      if (i->first != Name && (tishe == FDopisyvaemye.end() || i->second.rosla < tishe->second.rosla)) tishe = i;
    if (tishe == FDopisyvaemye.end()) return;
    v_zhurnal_ftp(u"Файл " + tishe->first + u" больше не дочитывается: дочитываются не более " +
                  (n > MaxStrok ? Num(std::int64_t(MaxStrok)) + u" строк" : Num(std::int64_t(kMaxDopisyvaemyh))) +
                  u" списков событий, а он не рос дольше других; строки, добавленные в него позже, не будут прочитаны");
    FDopisyvaemye.erase(tishe);
  }
}

// Every block of a listing or file passes here before it is read. A server that keeps sending is cut off at the
// bound: a file too long to be a controller's is passed over at once (it would be too long on every try), a
// listing longer than any folder's ends the session; either way the session ends as for a failed request.
void TForm6::TransferProgress(std::int64_t Count, bool& Abort) {
  if (SessionOverdue()) {
    Abort = true;
    return;
  }
  const bool listing = TekUrl.empty();
  const std::int64_t bound = listing ? MaxListingReceived : MaxFileBytes;
  if (Count <= bound) return;
  const String kb = Num(bound / 1024) + u" КБ";
  if (listing) {
    v_zhurnal_ftp(u"Список файлов длиннее " + kb + u": сеанс прерван");
  } else {
    v_zhurnal_ftp(u"Файл " + TekUrl + u" длиннее " + kb + u": он пропущен и оставлен на сервере");
    PassOver();
  }
  Abort = true;
}

// A session still open past its bound (a server that trickles bytes, each of which restarts the client's
// time-out) is logged once; the caller cuts it.
bool TForm6::SessionOverdue() {
  if (!FtpClient1->Connected() || rtl::clock::NowMs() - FSessionStart <= kMaxSessionMs) return false;
  v_zhurnal_ftp(u"Сеанс длится дольше " + Num(kMaxSessionMs / 60000) + u" минут: он прерван");
  return true;
}

void TForm6::FtpClient1RequestDone(rtl::TObject*, TFtpRequest RqType, std::uint16_t ErrCode) {
  // The request's outcome, logged at once.
  const String itog[] = {
      u"Запрос " + tmx::FtpRequestName(RqType) + u" Конец.", u"Код состояния = " + Num(FtpClient1->StatusCode()),
      u"Последний ответ : '" + FtpClient1->LastResponse() + u"'",
      ErrCode != 0 ? u"Ошибка = " + Num(ErrCode) + u" (" + FtpClient1->ErrorMessage() + u")" : String(u"Нет ошибок")};
  v_zhurnal_ftp(itog);
  if (ErrCode != 0) {
    // Every failed fetch counts, a refusal as much as a transfer cut off or frozen: a file that fails each time
    // would otherwise hold back every newer file. A passing failure is tried again by the next session.
    if (RqType == TFtpRequest::ftpGetAsync) FetchFailed();
    QuitSession();
    return;
  }
  try {
    switch (RqType) {
      case TFtpRequest::ftpOpenAsync: FtpClient1->User(); break;
      case TFtpRequest::ftpUserAsync: FtpClient1->Pass(); break;
      case TFtpRequest::ftpPassAsync: FtpClient1->Cwd(); break;
      case TFtpRequest::ftpCwdAsync: FtpClient1->TypeSet(); break;
      case TFtpRequest::ftpTypeSetAsync: StartListing(); break;
      case TFtpRequest::ftpLsAsync:
        Lampa(forms::clLime);
        ListingReceived();
        break;
      case TFtpRequest::ftpGetAsync:
        // Only a fetch that completed moves the marker; a failed one is fetched again by the next session.
        FileFetched();
        break;
      case TFtpRequest::ftpDeleAsync: ProcessNextFile(); break;
      case TFtpRequest::ftpQuitAsync:
        Lampa(forms::clRed);
        Panel(6, u"");
        Panel(7, u"");
        break;
      default:
        v_zhurnal_ftp(u"Unexpected RqType " + Num(int(RqType)));
        QuitSession();
        break;
    }
  } catch (rtl::Exception& E) {
    v_zhurnal_ftp(u"*** " + E.Message() + u" ***");
    if (E.Message() != u"FTP component not connected") QuitSession();
  }
}

void TForm6::FtpClient1SessionConnected(rtl::TObject*, std::uint16_t ErrCode) {
  v_zhurnal_ftp(u"Соединение, ошибка = " + Num(ErrCode));
}

void TForm6::FtpClient1SessionClosed(rtl::TObject*, std::uint16_t ErrCode) {
  konec_uderzhaniya();
  v_zhurnal_ftp(u"Сесия закрыта, ошибка = " + Num(ErrCode));
}

void TForm6::FtpClient1DisplayFile(rtl::TObject*, String& Msg) { v_zhurnal_ftp(u"СООБЩЕНИЕ: \"" + Msg + u"\""); }

}  // namespace console
