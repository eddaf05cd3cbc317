#pragma once
// The FTP window ("Соеденение с FTP сервером"): the console's FTP account and the automatic poll of the server
// to which controllers upload their state files (".mtc") and event lists (".err"). Every 30 s (first 10 s after
// start-up), when polling is allowed and the settings are complete, a session logs in, lists the folder, fetches
// the device's files newer than the last one read in time-stamp order, hands each to the status or event-list
// parser, deletes hour-old files when asked, and quits. Everything is logged in the main window's FTP log.
//
// File names: device name, "-", YYMMDDhhmmss (local time), then an extension containing ".mtc" or ".err".
//
// Deliberate: where the poll departs from fetching, parsing and deleting every listed file in one pass, and why:
//
// What the server sends is bounded: a file and a whole session each have a limit far above what a controller's
// folder needs (a state file or event list is a few kilobytes); past it the session is logged and ended like any
// failed request. A listing is taken as it arrives: other devices' names are dropped at once, and of the device's
// own names only the newest that fit a bound are kept, so a folder that has merely grown full (deletion is off by
// default) is still read; only a listing past a bound far beyond any real folder ends the session. A name that is
// not a plain file name of the folder (a path separator, "..", a control character, longer than a file name can
// be) is never fetched or deleted.
//
// A file whose fetch fails three times in a row (refused, cut off, frozen, or one that came empty or incomplete) is
// passed over and left on the server. A name stamped ahead of the console's clock is read once but does not move
// the marker of the last file read, so a stamp far in the future cannot stop the poll.
//
// Nothing marks where an event list ends, and a session may meet one while the controller still uploads it, an
// upload that may stall for longer than a poll. Its whole lines are parsed at once; it is fetched again by each
// later session and only the lines added since are parsed, until it has not changed for an hour and is not empty:
// only then is it read, and only then deleted when old. A list fetched again is fetched whole (RETR alone, never
// from a position: a server may answer REST wrongly and send the whole file), and its lines after those parsed are
// parsed only while it still begins with them. A list that no longer does was replaced under the same name: its lines are
// parsed anew, save those parsed from it before, so no event is parsed twice or lost. What a session fetches
// again is bounded (kMaxPovtorBytes); the lists past it are named in the FTP log and taken first by the next.
//
// With deletion on, a file read in an earlier session is deleted only while its name is among the newest names a
// listing keeps (2 MB of them): one older than that is left on the server.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/TamrelixFtpCli.h"
#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/forms/timer.h"
#include "platform/rtl/streams.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"

namespace console {

template <int N>
struct FtpText {  // 8-bit text in the system code page, at most N characters
  static constexpr int kMax = N;
  rtl::AnsiString s;
  void set(const rtl::AnsiString& v) { s = v.substr(0, N); }
};

// The FTP settings; only this window uses them; nothing is kept between runs.
struct NastroikiFtp {
  FtpText<100> adres;
  FtpText<5> port;
  FtpText<20> login;
  FtpText<100> papka;  // "/" when the operator leaves it empty
  FtpText<20> parol;
  FtpText<10> imya_ustroistva;
  bool stirat_prochitannye = false;  // delete files whose time stamp is an hour old or more
  bool razreshit_chtenie = false;    // polling allowed
};
extern NastroikiFtp nastroiki_ftp;

// What the window needs of the main window: its FTP lamp (panel 5) and status panels 6 and 7. The main window
// installs these; until then they do nothing.
struct FtpStatusView {
  std::function<void(forms::TColor)> lampa;
  std::function<void(int panel, const rtl::String& text)> panel;
};
extern FtpStatusView ftp_status;

class TForm6 : public forms::TForm {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  explicit TForm6(rtl::TComponent* AOwner);
  ~TForm6() override;

  skin::TsEdit *sEdit1, *sEdit2, *sEdit3, *sEdit4, *sEdit5, *sEdit6;  // address, port, folder, login, password, device
  skin::TsCheckBox *sCheckBox1, *sCheckBox2;                          // delete read files, allow polling
  skin::TsButton *sButton1, *sButton2;                                // "ОК", "Отмена"
  forms::TTimer* Timer1;
  tmx::TFtpClient* FtpClient1;

  void FormCreate(rtl::TObject* Sender);
  void FormShow(rtl::TObject* Sender);
  void FormDestroy(rtl::TObject* Sender);
  void sButton1Click(rtl::TObject* Sender);
  void sButton2Click(rtl::TObject* Sender);
  void Timer1Timer(rtl::TObject* Sender);
  void FtpClient1SessionConnected(rtl::TObject* Sender, std::uint16_t ErrCode);
  void FtpClient1SessionClosed(rtl::TObject* Sender, std::uint16_t ErrCode);
  void FtpClient1DisplayFile(rtl::TObject* Sender, rtl::String& Msg);
  void FtpClient1RequestDone(rtl::TObject* Sender, tmx::TFtpRequest RqType, std::uint16_t ErrCode);

  // Time stamp of a file name (its text, or its bytes as listed); 0 when the twelve digits after the first "-" are
  // not a valid moment.
  static rtl::TDateTime FileTimeFromName(std::u16string_view Name);
  static rtl::TDateTime FileTimeFromName(std::string_view Name);
  // Whether a listed name, as its bytes came from the server, names a file of the listed folder and nothing else:
  // no path separator, no "..", no NUL or other control character, at most kMaxNameBytes. Only such names go back
  // to the server.
  static bool IsPlainFileName(std::string_view Name);
  static constexpr std::size_t kMaxNameBytes = 255;  // the longest file name a file system holds
  // How far ahead of the console's clock a name may be stamped and still move the marker of the last file read:
  // a controller's clock that is a little fast changes nothing.
  static constexpr rtl::TDateTime kAheadMargin = 5.0 / (24 * 60);
  rtl::TDateTime PosledneiVremiy() const { return FPosledneiVremiy; }

  // The names of a listing, taken block by block as the client receives it. Each line is looked at once and only
  // the names of the device's state and event files that are plain file names are kept, so other devices' names
  // never count toward the bound. The device's names count with a line end of two bytes each, as a listing holds
  // them; while they pass the bound the oldest go, by the order in which the poll reads them (time-stamp order,
  // since each begins with the device's name and "-"). At the end exactly the newest that fit the bound are kept,
  // and the names held on the way never pass the bound and a quarter, however long the listing.
  class TSpisok : public rtl::TStream {
   public:
    TSpisok(std::string_view Device, std::size_t Bound) : FDevice(Device), FBound(Bound) {}
    rtl::Integer Write(const void* Buffer, rtl::Integer Count) override;
    rtl::Integer Read(void*, rtl::Integer) override { return 0; }
    using rtl::TStream::Seek;
    rtl::Int64 Seek(rtl::Int64, rtl::TSeekOrigin) override { return FReceived; }  // the bytes received
    // The listing has ended: its last line is taken though no line end followed it, and the names are cut to the
    // bound.
    void Konec();
    // The names kept, in no set order, as views of the stream's bytes (valid while it lives and takes nothing
    // more).
    std::vector<std::string_view> Imena() const;
    bool Obrezan() const { return !FPorog.empty(); }  // older names of the device were dropped

   private:
    struct Imya {
      std::uint32_t at, size;  // where in FBytes
    };
    std::string_view View(const Imya& i) const { return {FBytes.data() + i.at, i.size}; }
    void Take(std::string_view Line);
    void Carry(std::string_view Piece);
    void Obrezat();

    std::string FDevice;
    std::size_t FBound;
    std::string FBytes;        // the kept names, back to back
    std::vector<Imya> FImena;  // the first FSorted in the poll's order (as the last cut left them), then as they came
    std::size_t FSorted = 0;
    std::size_t FCost = 0;   // of the kept names, each with its line end
    std::string FPorog;      // the newest name dropped: a name is kept only when it comes after it
    std::string FLine;       // the start of a line whose end has not come yet
    bool FLongLine = false;  // that line is longer than a file name can be: it is dropped up to its end
    rtl::Int64 FReceived = 0;
  };
  // A whole listing handed over at once, as if it had been received: the device's names are kept, sorted and
  // logged, and the first newer file is fetched.
  void HandleListing(std::string_view Listing);

  // The bounds of one session: bytes of the device's names kept of a listing (each with its line end), bytes of a
  // listing received (far beyond any real folder: only a server that never ends its listing reaches it), bytes of
  // a file, milliseconds from the open to the end.
  static constexpr std::int64_t kMaxListingBytes = 2 << 20;
  static constexpr std::int64_t kMaxListingReceived = std::int64_t(256) << 20;
  static constexpr std::int64_t kMaxFileBytes = 1 << 20;
  static constexpr std::uint64_t kMaxSessionMs = 15 * 60 * 1000;
  // Event lists read in part and fetched again by each session: far more than a controller uploads in an hour, and
  // a bound on the fetches a session makes again. Past the bound the one quiet the longest is dropped, and the FTP
  // log says so: what is added to it later is not read.
  static constexpr std::size_t kMaxDopisyvaemyh = 256;
  // The bytes of the lists followed that a session fetches again, by their sizes when last fetched: four lists of
  // the largest a file may be, hundreds of a controller's. The lists are taken by how long ago they were last
  // fetched, one at least; those past the bound are left to the next session, and the FTP log names them.
  static constexpr std::int64_t kMaxPovtorBytes = 4 * kMaxFileBytes;
  // The event lines remembered of the lists followed, to know them again in a list replaced under the same name:
  // of a list's earlier contents at most the lines its largest file holds (the oldest go first), and of all lists
  // together kMaxStrok; past that the list quiet the longest is dropped as past kMaxDopisyvaemyh. 8 bytes each.
  static constexpr std::size_t kMinStroka = 8;  // the shortest line that carries an event: hhmmss, a kind, CR
  static constexpr std::size_t kMaxPrezhnih = kMaxFileBytes / kMinStroka;
  static constexpr std::size_t kMaxStrok = std::size_t(1) << 20;
  std::int64_t MaxListingBytes = kMaxListingBytes;        // a benchmark lifts it to measure the listing's path itself
  std::int64_t MaxListingReceived = kMaxListingReceived;  // a test lowers it, to be reached by a short listing
  std::int64_t MaxFileBytes = kMaxFileBytes;
  std::int64_t MaxPovtorBytes = kMaxPovtorBytes;  // a test lowers it, to be reached by a few short lists
  std::size_t MaxPrezhnih = kMaxPrezhnih;         // and these, to be reached by a few lines
  std::size_t MaxStrok = kMaxStrok;

 private:
  bool SettingsComplete();
  void StartPoll();
  void QuitSession();
  void StartListing();
  void NewListing();
  void ListingReceived();
  void SortFileList();
  static bool NameMatchesDevice(std::string_view Name, std::string_view Device);
  void ProcessNextFile();
  bool DeletesReadFiles() const;  // read files are to be deleted, and some have been read
  bool DeleteIfOld(const rtl::String& Name);
  void FileFetched();
  void FetchFailed();
  void MarkDone();
  void PassOver();
  std::string_view Neprokazannoe(const rtl::String& Name, std::string_view Bytes) const;
  struct Dopisyvaemyi;
  const Dopisyvaemyi& RazobratDobavlennoe(const rtl::String& Name, std::string_view Bytes);
  void DerzhatVPredelah(const rtl::String& Name);
  void VybratPovtory();
  void TransferProgress(std::int64_t Count, bool& Abort);
  bool SessionOverdue();
  void Fetch();
  void NewData();
  void Zakryt(forms::TModalResult Rezultat);

  std::vector<std::string_view> Spis;  // the device's names of the last listing, views of Spisok's bytes
  TSpisok* Spisok = nullptr;           // the last listing
  std::size_t FSled = 0;               // index in Spis of the next name to handle: the names before it are done
  std::uint64_t FSessionStart = 0;     // clock reading when the session was opened
  rtl::TStringStream* Data = nullptr;
  rtl::String TekUrl;
  // The newest file read so far: its time stamp and name. A fetch moves it only once it has succeeded, and a
  // file with the same stamp but a later name (the ".mtc" beside an ".err" of the same second) is still read.
  rtl::TDateTime FPosledneiVremiy = 0;
  rtl::String FPosledneeImya;
  // What a fetch is.
  enum class Rod {
    Novyi,    // a name past the marker: read once, and it moves the marker
    Vperedi,  // a name stamped ahead of the clock: read once, by name, and the marker stays
    Povtor,   // an event list read in part, fetched again for what was added to it, wherever the marker is
  };
  std::optional<Rod> Vybor(std::string_view Name, rtl::TDateTime Time, rtl::TDateTime AheadFrom) const;
  rtl::TDateTime FTekVremiy = 0;  // time stamp of the file being fetched
  Rod FTekRod = Rod::Novyi;       // and what its fetch is
  std::uint64_t FSeans = 0;       // sessions started
  // The names stamped ahead of the clock that have been read (or passed over), of those the last listing still
  // showed: each is read once.
  std::set<rtl::String> FVperedi;
  // Names this program has fetched, of those the last listing still showed: only these are ever deleted, since a
  // file deleted unread is data lost (a late upload older than the newest file read, a name that cannot be
  // fetched).
  std::set<rtl::String> FProchitannye;
  // Event lists fetched but not yet found complete, of those the last listing still showed: the bytes parsed (up to
  // the end of the last whole line) and those the last fetch brought, each with a fingerprint, when a fetch last
  // found it changed, and the event lines parsed. Fetched again by every session (as its bound allows), wherever the
  // marker is, until it has not changed for an hour. At most kMaxDopisyvaemyh records, kMaxStrok lines in all.
  struct Dopisyvaemyi {
    std::int64_t razobrano = 0, polucheno = -1;
    std::size_t otpechatokRazobrannogo = 0, otpechatokPoluchennogo = 0;
    std::uint64_t rosla = 0;   // clock reading
    std::uint64_t seans = 0;   // the session that last fetched it
    bool vEtomSeanse = false;  // fetched again by this session
    // Keys of the event lines parsed: those of its parsed bytes, in their order, and those of its earlier contents
    // that these no longer hold, oldest first.
    std::vector<std::uint64_t> nachalo, prezhnie;
  };
  std::map<rtl::String, Dopisyvaemyi> FDopisyvaemye;
  // The name whose fetch last failed, and how many times in a row: a name that fails for good (a folder named like
  // a state file, a file the server always cuts off) would otherwise hold back every newer file.
  rtl::String FOtkazImya;
  int FOtkazov = 0;
};
extern TForm6* Form6;

}  // namespace console
