// The Дилок 7Т2 page's data tabs: settings read, shown, checked and written in both register maps; statistics;
// meters and the energy meter with their queued writes; saving and loading replies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "console/Port.h"
#include "tests/devices/support/dk72_fixture.h"

namespace devices::test {
namespace {

using B = std::vector<std::uint8_t>;

// A file dialog that "chooses" a file without showing anything (nullptr: cancelled).
template <class Base>
struct FakeDialog : Base {
  explicit FakeDialog(rtl::TComponent* owner) : Base(owner) {}
  const char* path = nullptr;
  bool Execute() override {
    if (!path) return false;
    this->SetFileName(u16(path));
    return true;
  }
};

class Dk72DataTest : public Dk72Test {
 protected:
  void SetUp() override {
    Dk72Test::SetUp();
    open = new FakeDialog<forms::TOpenDialog>(form);
    save = new FakeDialog<forms::TSaveDialog>(form);
    form->OpenDialog1 = open;
    form->SaveDialog1 = save;
    char tmpl[] = "/tmp/dk72XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    for (const char* f : {"a.txt", "b.txt"}) std::remove((dir + "/" + f).c_str());
    ::rmdir(dir.c_str());
    Dk72Test::TearDown();
  }
  std::string File(const char* name) { return dir + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // A block of n registers 100, 101, ...; in a settings block of 36 or 39 the flags hold 1 and the choices 2,
  // so that the page writes back what it read.
  static std::vector<std::uint16_t> Block(int n) {
    std::vector<std::uint16_t> r(n);
    for (int i = 0; i < n; ++i) r[i] = static_cast<std::uint16_t>(100 + i);
    const int shift = n == 39 ? 3 : 0;
    if (n == 36 || n == 39) {
      for (int f : {15, 16, 17, 18, 19, 27, 30}) r[f + shift] = 1;
      for (int c : {28, 29}) r[c + shift] = 2;
    }
    return r;
  }
  // The settings write the page sent, as registers.
  std::vector<std::uint16_t> Written() const {
    const std::string& p = link.dials.back().prepared;  // "!#:" addr fn first count bytes data... LRC CR LF
    std::vector<std::uint16_t> out;
    for (std::size_t i = 17; i + 4 <= p.size() - 4; i += 4) out.push_back(std::stoi(p.substr(i, 4), nullptr, 16));
    return out;
  }

  FakeDialog<forms::TOpenDialog>* open;
  FakeDialog<forms::TSaveDialog>* save;
  std::string dir;
};

TEST_F(Dk72DataTest, OldMapSettingsShownAndWrittenBack) {
  Show("26");
  auto r = Block(36);
  r[9] = 1234;    // П10 hundredths
  r[13] = 45;     // П14 tenths
  r[15] = 0;      // П16 flag
  r[16] = 1;      // П17 flag
  r[28] = 3;      // П29 choice
  r[29] = 9;      // П30 out of the list
  r[0] = 0x8000;  // П01
  r[35] = 7;      // password
  form->sButton[1]->Click();
  form->RazbotOtveta(ReadReply(3, r));
  EXPECT_EQ(link.otboi_count, 1);
  EXPECT_EQ(Text(1), "-32768");
  EXPECT_EQ(Text(10), "12,34");
  EXPECT_EQ(Text(14), "4,5");
  EXPECT_FALSE(form->sCheckBox[1]->Checked());
  EXPECT_TRUE(form->sCheckBox[2]->Checked());
  EXPECT_EQ(form->sComboBox1->ItemIndex(), 3);
  EXPECT_EQ(form->sComboBox2->ItemIndex(), -1);
  EXPECT_EQ(Text(23), "133");  // speed: register 33 in the old map
  EXPECT_EQ(Text(25), "0007");
  EXPECT_FALSE(form->sEdit[49]->Enabled());
  EXPECT_EQ(Text(49), "");

  form->sComboBox2->SetItemIndex(1);
  Type(10, "12.34");
  form->sButton[2]->Click();
  ASSERT_EQ(link.dials.size(), 2u);
  EXPECT_EQ(form->Komanda, zapros::ZapisUstavok);
  EXPECT_EQ(link.dials[1].prepared.substr(0, 17),
            "!#:111000000024"
            "48");
  r[29] = 1;
  EXPECT_EQ(Written(), r) << "every register written back as read";
  form->RazbotOtveta(Reply({17, 16, 0, 0, 0, 36}));
  EXPECT_EQ(Events().back(), "Записаны уставки ");

  // A reply of the new map's 39 registers, taken while the unit reports version 26, fills the old map's 36 only.
  ustavki_DK72[36] = u"5";
  auto r39 = Block(39);
  r39[36] = 9;
  form->sButton[1]->Click();
  form->RazbotOtveta(ReadReply(3, r39));
  EXPECT_EQ(u8(ustavki_DK72[36]), "5");
}

TEST_F(Dk72DataTest, NewMapPutsTheLinkSettingsFirst) {
  Show("27");
  auto r = Block(39);
  r[0] = 2;       // speed
  r[1] = 17;      // RS-485 address
  r[2] = 0xFFF9;  // password -7: two characters get two zeros
  r[38] = 2;      // П36
  r[31] = 0;
  r[32] = 4;
  form->RazbotOtveta(ReadReply(3, r));  // nothing pending: ignored
  EXPECT_EQ(Text(1), "");
  form->sButton[1]->Click();
  form->RazbotOtveta(ReadReply(3, r));
  EXPECT_EQ(Text(23), "2");
  EXPECT_EQ(Text(24), "17");
  EXPECT_EQ(Text(25), "00-7");
  EXPECT_EQ(Text(1), "103");
  EXPECT_EQ(Text(51), "2");
  EXPECT_TRUE(form->sEdit[51]->Enabled());
  Type(25, "7");  // "00-7" does not convert back
  r[2] = 7;
  form->sButton[2]->Click();
  ASSERT_EQ(link.dials.size(), 2u);
  EXPECT_EQ(link.dials[1].prepared.substr(0, 17),
            "!#:111000000027"
            "4E");
  EXPECT_EQ(Written(), r);
}

// The error names the setting, nothing is sent, and the focus goes to the field at fault, scrolled into the
// settings' view, where the operator corrects it.
TEST_F(Dk72DataTest, SettingErrorsNameTheFieldAndSendNothing) {
  struct Case {
    const char* version;
    std::function<void(TForm9*)> spoil;
    int number;
    std::function<forms::TWinControl*(TForm9*)> field;
  } cases[] = {
      {"27", [](TForm9* f) { f->sComboBox1->SetItemIndex(-1); }, 29, [](TForm9* f) { return f->sComboBox1; }},
      {"27", [](TForm9* f) { f->sEdit[11]->SetText(u"1,2,3"); }, 11, [](TForm9* f) { return f->sEdit[11]; }},
      {"27", [](TForm9* f) { f->sEdit[25]->SetText(u""); }, 39, [](TForm9* f) { return f->sEdit[25]; }},
      // the speed shares П33's number
      {"26", [](TForm9* f) { f->sEdit[23]->SetText(u""); }, 33, [](TForm9* f) { return f->sEdit[23]; }},
      // does not fit a register
      {"26", [](TForm9* f) { f->sEdit[5]->SetText(u"70000"); }, 5, [](TForm9* f) { return f->sEdit[5]; }},
      // 70000 hundredths: too big
      {"26", [](TForm9* f) { f->sEdit[13]->SetText(u"700"); }, 13, [](TForm9* f) { return f->sEdit[13]; }},
  };
  form->Show();
  form->sPageControl1->SetActivePage(form->tabUstavki);
  auto* box = static_cast<forms::TScrollingWinControl*>(form->sEdit[1]->Parent());
  for (const Case& c : cases) {
    Show(c.version);
    form->sButton[1]->Click();
    form->RazbotOtveta(ReadReply(3, Block(std::string(c.version) == "27" ? 39 : 36)));
    c.spoil(form);
    messages.clear();
    beeps.clear();
    const std::size_t dials = link.dials.size();
    form->sButton[2]->SetFocus();  // as the click on it gives
    form->sButton[2]->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Ошибка уставки № " + std::to_string(c.number)});
    EXPECT_EQ(beeps, std::vector<win::UINT>{0x10});
    EXPECT_EQ(link.dials.size(), dials) << c.number;
    forms::TWinControl* field = c.field(form);
    EXPECT_TRUE(field->Focused()) << c.number;
    EXPECT_GE(field->Top(), 0) << c.number;
    EXPECT_LE(field->Top() + field->Height(), box->ClientHeight()) << c.number;
  }
  // An empty page (never read) cannot be written.
  Show("26");
  messages.clear();
  form->sButton[2]->Click();
  EXPECT_EQ(messages, std::vector<std::string>{"Ошибка уставки № 1"});
  EXPECT_TRUE(form->sEdit[1]->Focused());
}

TEST_F(Dk72DataTest, DecimalSettingsRoundHalvesToEven) {
  Show("26");
  form->sButton[1]->Click();
  form->RazbotOtveta(ReadReply(3, Block(36)));
  // Either mark is taken for the decimal point, whichever of them the system's number format uses.
  const char16_t saved = rtl::FormatSettings().DecimalSeparator;
  for (char16_t separator : {u',', u'.'}) {
    rtl::FormatSettings().DecimalSeparator = separator;
    for (auto [typed, want] : {std::pair{"2.25", 22}, {"2,75", 28}, {"-0,5", -5}}) {
      novye_ustavki_DK72[13] = 0;
      Type(14, typed);
      form->sButton[2]->Click();
      EXPECT_EQ(novye_ustavki_DK72[13], want) << typed << " with the separator " << char(separator);
    }
  }
  rtl::FormatSettings().DecimalSeparator = saved;
  Type(10, "-0.01");
  form->sButton[2]->Click();
  EXPECT_EQ(Written()[9], 0xFFFF);
}

TEST_F(Dk72DataTest, StatisticsDecoded) {
  Show("26");
  form->sButton[3]->Click();
  std::vector<std::uint16_t> r(32);
  for (int i = 0; i < 20; ++i) r[i] = static_cast<std::uint16_t>(i * 10);
  r[15] = 1234;
  r[19] = 2;
  r[20] = 0x0000;
  r[21] = 0x1200;  // codes 0, 0, 18, 0
  r[22] = 0x1E00;  // 30, 0
  r[30] = 0x0005;
  r[31] = 0x0201;
  form->RazbotOtveta(ReadReply(4, r));
  EXPECT_EQ(u8(form->statEdit[1]->Text()), "1");
  EXPECT_EQ(u8(form->statEdit[15]->Text()), "12,34");
  EXPECT_EQ(u8(form->statEdit[17]->Text()), "17");
  EXPECT_EQ(u8(form->statEdit[19]->Text()), "Закрыто");
  std::vector<int> checked;
  for (int k = 0; k < 26; ++k)
    if (form->oshibkaBox[k]->Checked()) checked.push_back(k + 1);
  EXPECT_EQ(checked, (std::vector<int>{1, 3, 17, 26}));
  ASSERT_EQ(form->lbBufer->Items()->Count(), 2);
  EXPECT_EQ(u8(form->lbBufer->Items()->Strings(0)), "18. Обратный ход воды");
  EXPECT_EQ(u8(form->lbBufer->Items()->Strings(1)), "");
  EXPECT_EQ(link.otboi_count, 1);

  r[19] = 1;
  form->RazbotOtveta(ReadReply(4, r));
  EXPECT_EQ(u8(form->statEdit[19]->Text()), "Открыто");
  form->RazbotOtveta(u"$~:11");  // short reply: zeros
  EXPECT_EQ(u8(form->statEdit[0]->Text()), "0");
  EXPECT_EQ(u8(statistika_DK72.oshibki_starshie), std::string(16, '0'));
}

TEST_F(Dk72DataTest, MetersReadAndWrittenThroughTheQueue) {
  for (const char* version : {"26", "27"}) {
    const int base = std::string(version) == "26" ? 42 : 66;
    Show(version);
    form->sButton[5]->Click();
    form->RazbotOtveta(ReadReply(4, {0x86A0, 0x0001, 0x0E10, 0x0000}));
    EXPECT_EQ(Text(46), "100000");
    EXPECT_EQ(Text(47), "3600");
    link.dials.clear();
    form->sButton[6]->Click();
    EXPECT_TRUE(link.dials.empty()) << "nothing changed, nothing sent";
    Type(47, "70000");
    Type(46, "abc");  // skipped silently
    form->sButton[6]->Click();
    ASSERT_EQ(link.dials.size(), 1u);
    EXPECT_EQ(link.dials[0].kod, 11);
    EXPECT_EQ(form->Komanda, zapros::Ochered);
    EXPECT_EQ(console::posledni_v_ocheredi, 1);
    link.sent.clear();
    form->Peredacha_ustavok_DK7_2();  // the call connected
    const int otboi = link.otboi_count;
    form->RazbotOtveta(Reply({17, 6, 0, std::uint8_t(base), 0x11, 0x70}));
    EXPECT_EQ(link.otboi_count, otboi);
    form->RazbotOtveta(Reply({17, 6, 0, std::uint8_t(base + 1), 0, 1}));
    EXPECT_EQ(link.otboi_count, otboi + 1) << "the exchange ends after the second reply";
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[0], Prepared({17, 6, 0, std::uint8_t(base), 0x11, 0x70}));
    EXPECT_EQ(link.sent[1], Prepared({17, 6, 0, std::uint8_t(base + 1), 0, 1}));
    // -999999 stands for a field that does not convert: typed, it is skipped like one.
    link.dials.clear();
    Type(46, "-999999");
    Type(47, "3600");
    form->sButton[6]->Click();
    EXPECT_TRUE(link.dials.empty()) << version;
    Type(46, "-999998");
    form->sButton[6]->Click();
    ASSERT_EQ(link.dials.size(), 1u) << version;
    EXPECT_EQ(console::posledni_v_ocheredi, 1);
    EXPECT_EQ(ochered_DK72[0], u16(Prepared({17, 6, 0, std::uint8_t(base - 2), 0xBD, 0xC2})));
  }
  EXPECT_TRUE(messages.empty());
}

// A meter travels as two registers, low word first, and is read as one number: a damaged word makes it 0, where the
// other word alone would pass for a real, smaller reading.
TEST_F(Dk72DataTest, AMeterWithADamagedWordReadsZero) {
  Show("27");
  const struct {
    int button;
    const char* reply;  // "$~:", address, function, byte count, registers
    int edit;
    const char* shown;
  } cases[] = {
      {5, "$~:11040886A000010E100000", 46, "100000"},
      {5, "$~:11040886A000G10E100000", 46, "0"},  // the high word
      {5, "$~:1104088-A000010E100000", 46, "0"},  // the low word
      {5, "$~:1104088-A000010E100000", 47, "3600"},
      {5, "$~:11040886A00001", 47, "0"},  // missing
      {12, "$~:1104043039zz00", 52, "0"},
      {12, "$~:110404303900", 52, "123,45"},  // a short high word reads the digits present
  };
  for (const auto& c : cases) {
    form->sButton[c.button]->Click();
    form->RazbotOtveta(u16(c.reply));
    EXPECT_EQ(Text(c.edit), c.shown) << c.reply;
  }
}

TEST_F(Dk72DataTest, EnergyMeter) {
  form->Show();
  form->sPageControl1->SetActivePage(form->tabSchetchiki);
  Show("27");
  form->sButton[12]->Click();
  form->RazbotOtveta(ReadReply(4, {0x3039, 0x0000}));
  EXPECT_EQ(Text(52), "123,45");
  Type(53, "123");
  form->sButton[13]->Click();
  ASSERT_EQ(link.dials.size(), 2u);
  form->Peredacha_ustavok_DK7_2();
  EXPECT_EQ(link.sent.back(), Prepared({17, 6, 0, 84, 0x30, 0x0C}));
  EXPECT_EQ(ochered_DK72[1], u16(Prepared({17, 6, 0, 85, 0, 0})));
  // Hundredths go out as a signed 32-bit value, low word first: negative ones too, as the unit's meter is read.
  struct Case {
    const char* typed;
    std::uint8_t low[2], high[2];
  } cases[] = {{"21474836", {0xFF, 0xD0}, {0x7F, 0xFF}},
               {"-123", {0xCF, 0xF4}, {0xFF, 0xFF}},
               {"-21474836", {0x00, 0x30}, {0x80, 0x00}}};
  for (const Case& c : cases) {
    link.dials.clear();
    Type(53, c.typed);
    form->sButton[13]->Click();
    ASSERT_EQ(link.dials.size(), 1u) << c.typed;
    EXPECT_EQ(ochered_DK72[0], u16(Prepared({17, 6, 0, 84, c.low[0], c.low[1]}))) << c.typed;
    EXPECT_EQ(ochered_DK72[1], u16(Prepared({17, 6, 0, 85, c.high[0], c.high[1]}))) << c.typed;
  }
  link.dials.clear();
  for (const char* bad : {"x", "", "21474837", "-21474837"}) {
    Type(53, bad);
    form->sButton[13]->SetFocus();
    form->sButton[13]->Click();
    EXPECT_TRUE(form->sEdit[53]->Focused()) << "the field at fault takes the focus: " << bad;
  }
  EXPECT_EQ(messages, std::vector<std::string>(4, "Ошибка. Счетчик электроэнергии"));
  EXPECT_TRUE(link.dials.empty());
  schetchiki_DK72[2] = 5000;
  Type(53, "50");
  form->sButton[13]->Click();
  EXPECT_TRUE(link.dials.empty()) << "equal to the value last read";
}

TEST_F(Dk72DataTest, SettingsAndCalibrationFilesRoundTrip) {
  Show("27");
  auto r = Block(39);
  r[5] = 0xFFFE;
  form->sButton[1]->Click();
  const String reply = ReadReply(3, r) + u"\r\n";
  form->RazbotOtveta(reply);
  std::string pa = File("a.txt");
  save->path = pa.c_str();
  form->sSpeedButton3Click(form);
  EXPECT_EQ(Read(pa), u8(reply.substr(2))) << "the reply without its first two characters, no line end";

  form->FormShow(form);
  ustavki_DK72.fill(u"0");
  const int otboi = link.otboi_count;
  open->path = pa.c_str();
  form->sSpeedButton4Click(form);
  EXPECT_EQ(Text(1), "103");
  EXPECT_EQ(Text(3), "-2");
  EXPECT_EQ(otvet_ustavok, u"00" + reply.substr(2, reply.size() - 4));
  EXPECT_EQ(link.otboi_count, otboi) << "a load leaves the link alone";

  rezhim_yustirovki = true;
  form->sButton[14]->Click();
  form->RazbotOtveta(ReadReply(3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFF}));
  std::string pb = File("b.txt");
  save->path = pb.c_str();
  form->sSpeedButton1Click(form);
  form->FormShow(form);
  open->path = pb.c_str();
  form->sSpeedButton2Click(form);
  EXPECT_EQ(Text(55), "1");
  EXPECT_EQ(Text(64), "65535");
  EXPECT_TRUE(messages.empty());
}

TEST_F(Dk72DataTest, WrongFilesAreRefusedAndChangeNothing) {
  std::string pa = File("a.txt");
  auto write = [&](const std::string& text) { std::ofstream(pa, std::ios::binary) << text; };
  Show("27");
  form->sButton[1]->Click();
  form->RazbotOtveta(ReadReply(3, Block(39)));
  const String stored = otvet_ustavok;
  open->path = pa.c_str();
  const std::string old36 = u8(ReadReply(3, Block(36)).substr(2));
  const std::string calib = u8(ReadReply(3, Block(10)).substr(2));
  std::string badLrc = u8(ReadReply(3, Block(39)).substr(2));
  badLrc[badLrc.size() - 1] ^= 1;
  // A reply followed on its line by more than the link ever takes in one run is no saved reply.
  const std::string overlong = u8(ReadReply(3, Block(39)).substr(2)) + std::string(console::TForm2::kPredelBufera, 'x');
  for (const std::string& text : {old36, calib, badLrc, std::string(), std::string("hello"), overlong}) {
    write(text);
    messages.clear();
    form->sSpeedButton4Click(form);
    ASSERT_EQ(messages.size(), 1u) << text;
    EXPECT_EQ(messages[0], "Файл не загружен: в нём нет ответа с уставками из 39 регистров для прошивки 27 и выше.");
    EXPECT_EQ(otvet_ustavok, stored);
    EXPECT_EQ(Text(23), "100") << "the RS-485 speed stays as read";
  }
  // Nor is a file with no end, which is not read on and on.
  open->path = "/dev/zero";
  messages.clear();
  form->sSpeedButton4Click(form);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(otvet_ustavok, stored);
  open->path = pa.c_str();
  // The same old file is accepted where the old map is in force.
  Show("26");
  write(old36);
  messages.clear();
  form->sSpeedButton4Click(form);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Text(23), "133");
  // A settings file is no calibration file.
  form->sSpeedButton2Click(form);
  EXPECT_EQ(messages, std::vector<std::string>{
                          "Файл не загружен: в нём нет ответа с юстировкой из 10 регистров для прошивки ниже 27."});
  // Cancelled dialogs and nothing stored yet.
  open->path = nullptr;
  messages.clear();
  form->sSpeedButton4Click(form);
  EXPECT_TRUE(messages.empty());
  beeps.clear();
  form->sSpeedButton1Click(form);
  EXPECT_EQ(messages, std::vector<std::string>{"Нет данных юстировки"});
  EXPECT_EQ(beeps, std::vector<win::UINT>{0x10});
  open->path = "/nonexistent/dir/x.txt";
  EXPECT_THROW(form->sSpeedButton4Click(form), rtl::EFOpenError);
}

// A press without a controller telephone sends nothing, but the commands and the reads of the statistics tabs
// still leave their request code; the settings, calibration and queued writes and the other reads do not.
TEST_F(Dk72DataTest, WithoutATelephoneOnlyTheCommandsLeaveTheirRequestCode) {
  rezhim_yustirovki = true;
  Show("26");
  form->sButton[1]->Click();
  form->RazbotOtveta(ReadReply(3, Block(36)));  // every settings field as the unit holds it, so the write goes out
  console::zapisat_parametr(1, 0, u"", 0);
  link.dials.clear();
  const Integer want[21] = {zapros::Net,
                            zapros::Net,
                            zapros::ZapisUstavok,
                            zapros::Statistika,
                            zapros::OchistkaStatistiki,
                            zapros::Schetchiki,
                            zapros::Net,
                            zapros::Avto,
                            zapros::Pusk,
                            zapros::Stop,
                            zapros::SbrosAvarii,
                            zapros::PolnyiSbros,
                            zapros::Energiya,
                            zapros::Net,
                            zapros::Net,
                            zapros::ZapisYustirovki,
                            zapros::Net,
                            zapros::Net,
                            zapros::Net,
                            zapros::Net,
                            zapros::Net};
  for (int b = 1; b <= 20; ++b) {
    // Fields that pass their checks, as the calibration read empties them.
    for (int k = 0; k < 10; ++k) Type(55 + k, "1");
    Type(46, "5");
    Type(53, "7");
    Type(65, "1");
    form->Komanda = zapros::Net;
    form->sButton[b]->Click();
    EXPECT_EQ(form->Komanda, want[b]) << "button " << b;
  }
  EXPECT_TRUE(link.dials.empty());
  EXPECT_TRUE(messages.empty());
}

// While another window's call is under way the page neither takes the replies' route over nor touches the queue
// that call may be sending: on showing, on the settings read and write, and on the queued meter writes.
TEST_F(Dk72DataTest, DuringAnotherCallThePageLeavesTheRouteAndTheQueueAlone) {
  link.busy = true;
  console::tip_adresata = console::kind::GELTA;
  Show("26");
  EXPECT_EQ(console::tip_adresata, console::kind::GELTA);
  link.busy = false;
  form->sButton[1]->Click();
  form->RazbotOtveta(ReadReply(3, Block(36)));
  EXPECT_EQ(console::tip_adresata, console::kind::Dilok7T2);

  link.busy = true;
  link.dials.clear();
  for (int b : {1, 2}) {
    console::tip_adresata = console::kind::GELTA;
    form->sButton[b]->Click();
    EXPECT_EQ(console::tip_adresata, console::kind::GELTA) << "button " << b;
  }
  console::nomer_v_ocheredi = 3;
  console::posledni_v_ocheredi = 5;
  ochered_DK72 = {u"!#перваяCRLF", u"!#втораяCRLF", String(), String()};
  const auto ochered = ochered_DK72;
  Type(46, "5");
  Type(53, "7");
  for (int b : {6, 13}) {
    form->sButton[b]->Click();
    EXPECT_EQ(console::nomer_v_ocheredi, 3) << "button " << b;
    EXPECT_EQ(console::posledni_v_ocheredi, 5) << "button " << b;
    EXPECT_EQ(ochered_DK72, ochered) << "button " << b;
  }
  EXPECT_TRUE(link.dials.empty());
}

}  // namespace
}  // namespace devices::test
