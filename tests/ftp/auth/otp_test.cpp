// One-time passwords: the standard's test vectors and challenge parsing.
#include <gtest/gtest.h>

#include "ftp/auth/TamrelixOneTimePw.h"
#include "ftp/TamrelixUtils.h"

using namespace tmx;

TEST(Otp, StandardVectorsInHexAndWords) {
  struct {
    TOtpMethod method;
    std::u16string pass, seed;
    int count;
    std::u16string hex, words;
  } cases[] = {
      {TOtpMethod::Md4, u"This is a test.", u"TeSt", 0, u"D1854218EBBB0B51", u"ROME MUG FRED SCAN LIVE LACE"},
      {TOtpMethod::Md4, u"This is a test.", u"TeSt", 1, u"63473EF01CD0B444", u"CARD SAD MINI RYE COL KIN"},
      {TOtpMethod::Md4, u"This is a test.", u"TeSt", 99, u"C5E612776E6C237A", u"NOTE OUT IBIS SINK NAVE MODE"},
      {TOtpMethod::Md4, u"AbCdEfGhIjK", u"alpha1", 0, u"50076F47EB1ADE4E", u"AWAY SEN ROOK SALT LICE MAP"},
      {TOtpMethod::Md4, u"AbCdEfGhIjK", u"alpha1", 1, u"65D20D1949B5F7AB", u"CHEW GRIM WU HANG BUCK SAID"},
      {TOtpMethod::Md4, u"AbCdEfGhIjK", u"alpha1", 99, u"D150C82CCE6F62D1", u"ROIL FREE COG HUNK WAIT COCA"},
      {TOtpMethod::Md4, u"OTP's are good", u"correct", 0, u"849C79D4F6F55388", u"FOOL STEM DONE TOOL BECK NILE"},
      {TOtpMethod::Md4, u"OTP's are good", u"correct", 1, u"8C0992FB250847B1", u"GIST AMOS MOOT AIDS FOOD SEEM"},
      {TOtpMethod::Md4, u"OTP's are good", u"correct", 99, u"3F3BF4B4145FD74B", u"TAG SLOW NOV MIN WOOL KENO"},
      {TOtpMethod::Md5, u"This is a test.", u"TeSt", 0, u"9E876134D90499DD", u"INCH SEA ANNE LONG AHEM TOUR"},
      {TOtpMethod::Md5, u"This is a test.", u"TeSt", 1, u"7965E05436F5029F", u"EASE OIL FUM CURE AWRY AVIS"},
      {TOtpMethod::Md5, u"This is a test.", u"TeSt", 99, u"50FE1962C4965880", u"BAIL TUFT BITS GANG CHEF THY"},
      {TOtpMethod::Md5, u"AbCdEfGhIjK", u"alpha1", 0, u"87066DD9644BF206", u"FULL PEW DOWN ONCE MORT ARC"},
      {TOtpMethod::Md5, u"AbCdEfGhIjK", u"alpha1", 1, u"7CD34C1040ADD14B", u"FACT HOOF AT FIST SITE KENT"},
      {TOtpMethod::Md5, u"AbCdEfGhIjK", u"alpha1", 99, u"5AA37A81F212146C", u"BODE HOP JAKE STOW JUT RAP"},
      {TOtpMethod::Md5, u"OTP's are good", u"correct", 0, u"F205753943DE4CF9", u"ULAN NEW ARMY FUSE SUIT EYED"},
      {TOtpMethod::Md5, u"OTP's are good", u"correct", 1, u"DDCDAC956F234937", u"SKIM CULT LOB SLAM POE HOWL"},
      {TOtpMethod::Md5, u"OTP's are good", u"correct", 99, u"B203E28FA525BE47", u"LONG IVY JULY AJAR BOND LEE"},
      {TOtpMethod::Sha1, u"This is a test.", u"TeSt", 0, u"BB9E6AE1979D8FF4", u"MILT VARY MAST OK SEES WENT"},
      {TOtpMethod::Sha1, u"This is a test.", u"TeSt", 1, u"63D936639734385B", u"CART OTTO HIVE ODE VAT NUT"},
      {TOtpMethod::Sha1, u"This is a test.", u"TeSt", 99, u"87FEC7768B73CCF9", u"GAFF WAIT SKID GIG SKY EYED"},
      {TOtpMethod::Sha1, u"AbCdEfGhIjK", u"alpha1", 0, u"AD85F658EBE383C9", u"LEST OR HEEL SCOT ROB SUIT"},
      {TOtpMethod::Sha1, u"AbCdEfGhIjK", u"alpha1", 1, u"D07CE229B5CF119B", u"RITE TAKE GELD COST TUNE RECK"},
      {TOtpMethod::Sha1, u"AbCdEfGhIjK", u"alpha1", 99, u"27BC71035AAF3DC6", u"MAY STAR TIN LYON VEDA STAN"},
      {TOtpMethod::Sha1, u"OTP's are good", u"correct", 0, u"D51F3E99BF8E6F0B", u"RUST WELT KICK FELL TAIL FRAU"},
      {TOtpMethod::Sha1, u"OTP's are good", u"correct", 1, u"82AEB52D943774E4", u"FLIT DOSE ALSO MEW DRUM DEFY"},
      {TOtpMethod::Sha1, u"OTP's are good", u"correct", 99, u"4F296A74FE1567EC", u"AURA ALOE HURL WING BERG WAIT"},
  };
  for (auto& c : cases) {
    TOtpKey key = OtpComputeKey(c.method, c.seed, c.pass, c.count);
    SCOPED_TRACE(std::string(c.hex.begin(), c.hex.end()));
    EXPECT_EQ(BytesToHex(key.data(), 8), c.hex);
    EXPECT_EQ(OtpSixWords(key), c.words);
  }
}

TEST(Otp, ParsesChallenges) {
  struct {
    std::u16string text;
    bool ok;
    TOtpMethod method;
    int sequence;
    std::u16string seed;
  } cases[] = {
      {u"331 otp-md5 499 ke1234 ext", true, TOtpMethod::Md5, 499, u"ke1234"},
      {u"331 Response to otp-sha1 42 AbC9 required", true, TOtpMethod::Sha1, 42, u"abc9"},
      {u"331 otp-md4 7 seed", true, TOtpMethod::Md4, 7, u"seed"},
      {u"331 otp-md5 499 ke1234 none", false, TOtpMethod::None, 0, u""},          // "none" anywhere wins
      {u"331 otp-md5 499 abcdefghijklmnopq", false, TOtpMethod::None, 499, u""},  // 17 characters
      {u"331 otp-md5 499 ke-12", false, TOtpMethod::None, 499, u""},
      {u"331 otp-md5 499", false, TOtpMethod::None, 0, u""},
      {u"331 Password required for user", false, TOtpMethod::None, 0, u""},
  };
  for (auto& c : cases) {
    TOtpMethod method;
    std::int32_t sequence;
    rtl::String seed;
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(OtpParseChallenge(c.text, method, sequence, seed), c.ok);
    if (c.ok) {
      EXPECT_EQ(method, c.method);
      EXPECT_EQ(sequence, c.sequence);
      EXPECT_EQ(seed, c.seed);
    }
  }
}

TEST(Otp, ProcessChallengeAnswersOrLeavesTheTextEmpty) {
  rtl::String otp;
  EXPECT_TRUE(OtpProcessChallenge(u"331 otp-md5 99 TeSt", u"This is a test.", false, otp));
  EXPECT_EQ(otp, u"BAIL TUFT BITS GANG CHEF THY");
  EXPECT_TRUE(OtpProcessChallenge(u"331 otp-md5 99 TeSt", u"This is a test.", true, otp));
  EXPECT_EQ(otp, u"50FE1962C4965880");
  EXPECT_FALSE(OtpProcessChallenge(u"331 Password required", u"secret", false, otp));
  EXPECT_EQ(otp, u"");
}
