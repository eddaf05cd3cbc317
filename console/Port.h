#pragma once
// The modem link: the hidden window TForm2, created at start and never shown. It owns the serial port with the
// GSM modem and runs every exchange with the controller as one data call: AT initialisation, dialling, answering
// the controller's calls, judging each received buffer after 300 ms of silence, repeats and hang-up. Inside the
// call it sends one framed command (the queued action), cuts the reply out of what comes back, checks its sum
// and routes it to the window that asked (Okna.h). Its stage (algoritm) and the queued action (kod_deistviya) take
// the named values of LinkCodes.h; they and the flags beside them change each through its one setter below. A
// judged buffer is first classified (the first matching test of a fixed list decides) and then acted on.
//
// Where the link deliberately differs from a plain reading of the protocol (each is covered by the link tests):
//  - command sums are taken over the bytes on the wire (code page 1251), which is what the controller sums;
//  - a failed reply sum or a "K" re-sends the queued action at most kMaxPovtorovSummy times in a row, then the
//    call is ended; a re-sent telephone slot is the slot that failed, not the next one;
//  - modem answers ("BUSY", "ERROR", ...) count only outside a controller reply, so reply data cannot end the call;
//  - of several replies in one buffer, fragments whose sum fails are noise and a doubled reply counts once; two
//    different complete replies are both logged and the command is sent again (counted as a failed sum), so
//    neither is dropped unseen nor taken as the answer to a command it may not answer;
//  - the file editor's whole-buffer replies start at their "$", so bytes before it do not break the sum;
//  - a refused dial, and a press that set its routing and sent nothing (its field check failed), leave the routing
//    of the call in progress as it was: a received buffer is handled with the routing of the last line sent;
//  - an event list whose last packet asked for the date is still parsed once the date is acknowledged;
//  - an event packet sent again (the text of the packet last taken) or out of step (numbered neither 1 nor the
//    next) is acknowledged but not taken, so each event is parsed once and what a list holds stays bounded;
//  - a controller "F" reply without its block tag ends the call without logging success;
//  - an acknowledged ГЕЛТА write is read back in the same call, as the queued writes of the other blocks are;
//  - a field device's write acknowledgement ("U", "I", "D", "B", "W") counts only in the reply letter's place,
//    and one followed by "N" is logged as not done and ends the call instead of going on as a success;
//  - a port that fails a write or a read (its device gone, a USB modem pulled out) ends whatever the link was
//    doing: the port is closed, the link is back where it was before "Пуск" (red lamp, busy), the event log
//    says so and the component's error is shown once; "Пуск" opens the port again once the device is back;
//  - "Пуск" drops what the session before it had pending (a hang-up's "+++" or "ath", the reply time-out, a chunk
//    not yet judged), as a lost port does: none of it reaches the new session's initialisation;
//  - bytes arriving without a pause are held up to kPredelBufera; a longer run is no reply but garbage, and is
//    dropped whole when the pause comes;
//  - a run of bytes without a pause restarts the reply time-out only during the time-out's first interval, so a
//    peer that never pauses (a byte at a time, a modem echoing for ever) still has the call ended, at most two
//    time-outs after the run's first byte;
//  - a status or event time that is not six digits is never shown as a time (a damaged field would show as
//    "1z:z:" on the tiles): a status reply with one is refused whole before it replaces the devices (the
//    conversion error stops its handling as a bad hour does, and the reply time-out ends the call); an event line
//    with one is logged and skipped, since an event without a time would take the status's own; a status pasted
//    into the text-message dialog shows the controller and its devices without a time;
//  - a status with more than predel_ustroistv device lines, more than a controller relays (a device named on two
//    lines counts twice), is refused whole with a line in the event log, as one with a damaged time is, and the
//    devices and tiles stay as they were;
//  - an event list adds no field device beyond predel_ustroistv, as many as a controller relays: an event of a
//    device not yet known is then skipped, and the event log says once for the list how many were, so a broken
//    list naming thousands of devices cannot freeze the console with a tile each; events of the devices known and
//    of the controller still apply, and the list is acknowledged as any other.
#include <array>

#include "console/BCPort.h"
#include "console/LinkCodes.h"
#include "platform/forms/forms.h"
#include "platform/forms/timer.h"
#include "skin/forms/sSkinProvider.h"

namespace console {

// The fixed controller commands.
extern const std::array<const char*, 25> komandy_ltr;

// The two hex digits of the 8-bit sum of the bytes.
rtl::AnsiString kontrolnaya_summa(std::string_view bytes);
// text + the two hex digits of the sum of its bytes in the system code page + LF (kontr_summa) or CR
// (kontr_summa_cr, the inner frame of a relayed field-device command). The bytes, not the low halves of the
// characters' codes: the controller sums what it receives, and the two differ for Cyrillic (a file text, a name).
String kontr_summa(const String& text);
String kontr_summa_cr(const String& text);
// The workstation clock as "hhmmss", or "yyMMddhhmmss".
String vremya_dlya_komandy(bool tolko_vremya);

class TForm2 : public forms::TForm {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  static constexpr int kMaxPovtorovSummy = 3;
  static constexpr std::size_t kPredelBufera = 32768;  // far above the longest reply (a few kilobytes)

  explicit TForm2(rtl::TComponent* AOwner);
  ~TForm2() override;

  void pusk_terminala();
  // Dials the controller and queues the action (deistviya::) sent once the call connects; false (with a message)
  // while busy.
  bool nabor_nomera(const String& nomer, Integer kod);
  void poslat_stroku();  // tekushchaya_stroka as a modem line
  void pered_com();      // tekushchaya_stroka framed, in the open call
  void otboi();          // repeat the current line, or hang up
  void deistvie();       // the queued action
  void razbor_otveta();  // reply assembly, sum and dispatch of buf
  // The routing now set (page code, addressee, prepared commands, file tag) becomes the one a received buffer is
  // handled with, as a line sent makes it.
  void zapomnit_marshrut();
  void otvet_ustroistva(const String& otvet);

  TBComPort* BComPort1;
  forms::TTimer* Timer1;  // 1000 ms: answer to "at+gmm"
  forms::TTimer* Timer2;  // 30000 ms: reply time-out
  forms::TTimer* Timer3;  // 300 ms: silence, then the buffer is judged
  forms::TTimer* Timer4;  // 1000 ms: before "+++"
  forms::TTimer* Timer5;  // 3000 ms: between "+++" and "ath"

  // Read freely; the link alone changes algoritm, zanayt, Sviaz and pervai_data, each through its setter.
  AnsiString buf, b_u_f, buf_b;
  Integer algoritm = etap::PortZakryt, a = 0, net_otveta = 0, Paket = 0;
  Integer Paketov = 0;          // packet count of the transfer in progress
  AnsiString posledni_paket_;   // the packet last taken, to know it when the controller sends it again
  Integer nomer_vzyatogo_ = 0;  // its number
  bool zanayt = true, Sviaz = false, pervai_data = false;

 private:
  struct Marshrut {
    rtl::Byte kod_stranitsy = 0;
    Integer tip_adresata = 0;
    String podgotovlennaya_komanda, tekst_ustroistva, teg_faila, vtoraya_komanda, tretya_komanda;
  };

  // What a judged buffer is. While ready, the tests run in the order of the values from Perezapusk on and the
  // first that matches decides; a buffer that matches none is dropped (Sbrosit).
  enum class Bufer {
    Sbrosit,          // nothing to act on: dropped
    OkInicializacii,  // "OK" while initialising
    Perezapusk,       // "SYSSTART": the modem restarted
    NetSvyazi,        // "NO CARRIER" or "NO DIALTONE" outside the replies
    Zanyato,          // "BUSY" outside the replies
    Oshibka,          // "ERROR" outside the replies
    Otvet,            // a controller reply ("$LT") or one relayed from a field device ("$~")
    Soedinenie,       // "CONNECT 9600": the data call is up
    Vyzov,            // "CLIP": an incoming call
    OkEskeipa,        // "OK" to "+++": hang up at once
    Svoboden,         // "OK", or nothing at all: the link is free
  };
  Bufer klassificirovat() const;
  void otrabotat(Bufer vid);

  // The one writer of each state field.
  void ustanovit_etap(Integer novyi);    // algoritm := an etap:: value
  void ustanovit_zanyatost(bool da);     // zanayt
  void ustanovit_svyaz(bool da);         // Sviaz
  void ustanovit_pervuyu_datu(bool da);  // pervai_data
  void ustanovit_deistvie(Integer kod);  // kod_deistviya := a deistviya:: value

  void FormCreate(rtl::TObject* Sender);
  void BComPort1RxChar(rtl::TObject* Sender, Integer Count);
  void Timer1Timer(rtl::TObject* Sender);
  void Timer2Timer(rtl::TObject* Sender);
  void Timer3Timer(rtl::TObject* Sender);
  void Timer4Timer(rtl::TObject* Sender);
  void Timer5Timer(rtl::TObject* Sender);

  void zabyt_seans();
  void port_poteryan(const String& prichina, bool zakryt);
  void nachat_inicializaciyu();
  void sled_komanda_inicializacii();
  void vkhodyashchii_vyzov(const AnsiString& tekst);
  void status(const String& text);
  void lampa(bool gotov);
  void otpravit(const AnsiString& line);
  void poslat(const String& komanda);  // tekushchaya_stroka := komanda; pered_com
  void oshibka_summy();
  void po_bukve(const AnsiString& otvet);
  void po_stranice(char bukva, const AnsiString& otvet);
  void mnogo_paketov(const AnsiString& otvet);
  void proverka_chasov(const AnsiString& otvet);
  void vosstanovit_marshrut();

  int oshibok_summy_ = 0;
  bool musor_ = false;  // the run being received outgrew kPredelBufera: dropped when its pause comes
  // Clock reading at the first chunk of the run being received (chunks with no judging pause between them).
  // Chunks restart the reply time-out only while their run is younger than that time-out.
  std::uint64_t nachalo_serii_ = 0;
  Marshrut marshrut_;
};

extern TForm2* Form2;

}  // namespace console
