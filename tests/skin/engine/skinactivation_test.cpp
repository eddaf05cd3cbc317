// Loading a real skin through the manager: the lookup order (folder, packed file, stored skin), the broadcasts
// and events of a change, removal, the version and format messages, the colour settings, and the lookups and
// scaled images of the loaded skin.
#include <gtest/gtest.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/forms/dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/formprovider.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using managertest::CommandForm;
using P = TacPaletteColors;

namespace {

std::string Utf8(const std::u16string& s) { return rtl::StringToUtf8(s); }

// A skin spoilt for a test: how, kept as its packed file or as its folder, and what its refusal says.
struct Damage {
  const char* what;
  bool packed;         // the skin as its packed file, else as its folder
  const char* file;    // the file refused: "" for the packed file, else one of the folder
  TacSkinFault fault;  // why
  std::function<void(const std::string& Path)> spoil;
};

class SkinActivation : public managertest::ManagerTest {
 protected:
  // The standard test skin written into a fresh skin folder, as folder Name and/or packed file Name.asz.
  std::u16string SkinsWith(bool Folder, bool Packed, const testskin::Skin& S = testskin::StandardSkin(),
                           const std::string& Name = "Std") {
    const std::u16string dir = TempFolder();
    if (Folder) testskin::WriteFolder(S, Utf8(dir), Name);
    if (Packed) testskin::WriteFile(Utf8(dir) + Name + ".asz", testskin::Pack(S));
    return dir;
  }
  TsSkinManager* ManagerIn(const std::u16string& Dir) {
    TsSkinManager* m = NewManager();
    m->SetSkinDirectory(Dir);
    return m;
  }
  // The standard test skin written as D keeps it, the file D names spoilt, and a manager in its folder that keeps its
  // refusals in refused_ when Handled (else it tells them by its own message).
  struct Spoilt {
    TsSkinManager* manager;
    std::string path;  // of the spoilt file
  };
  Spoilt SpoiltSkin(const Damage& D, bool Handled = true) {
    const std::u16string dir = SkinsWith(!D.packed, D.packed);
    const std::string path = Utf8(dir) + (D.packed ? std::string("Std.asz") : std::string("Std/") + D.file);
    D.spoil(path);
    TsSkinManager* m = ManagerIn(dir);
    refused_.clear();
    if (Handled) m->OnSkinRefused = [this](rtl::TObject*, const TacSkinRefusal& r) { refused_.push_back(r); };
    return {m, path};
  }
  // Skin Name of M refused for Fault in file FileName: the standard look taken by Form, and the refusal told once,
  // through the event when the program handles it (Refusals), else by the manager's own message.
  void ExpectRefused(TsSkinManager* M, CommandForm* Form, bool Handled, const std::vector<TacSkinRefusal>& Refusals,
                     TacSkinFault Fault, const std::u16string& FileName, const std::u16string& Name) {
    EXPECT_FALSE(M->IsActive());
    EXPECT_FALSE(M->Active());
    EXPECT_EQ(Form->Codes, (std::vector<int>{skcSkinRemoved})) << "the forms take the standard look";
    if (Handled) {
      EXPECT_TRUE(dialogs_.empty());
      ASSERT_EQ(Refusals.size(), 1u);
      EXPECT_EQ(Refusals[0].Fault, Fault);
      EXPECT_EQ(Refusals[0].FileName, FileName);
    } else {
      ASSERT_EQ(dialogs_.size(), 1u);
      EXPECT_EQ(dialogs_[0], Fault == TacSkinFault::sfNotPacked
                                 ? u"Loaded data is not a packed Vennhide file"
                                 : u"Internal format error in the \"" + Name +
                                       u"\" skin. Please, update this skin to latest version.");
    }
  }

  std::vector<TacSkinRefusal> refused_;
};

TEST_F(SkinActivation, FolderSkinIsLoadedAndAnnouncedInOrder) {
  auto* form = new CommandForm;
  form->HandleNeeded();
  TsSkinManager* m = ManagerIn(SkinsWith(true, true));
  std::vector<std::string> events;
  m->OnBeforeChange = [&](rtl::TObject*) { events.push_back("before"); };
  m->OnSkinLoading = [&](rtl::TObject*) { events.push_back("loading"); };
  m->OnActivate = [&](rtl::TObject*) { events.push_back("activate"); };
  m->OnAfterChange = [&](rtl::TObject*) { events.push_back("after"); };

  m->SetSkinName(u"Std");

  ASSERT_TRUE(m->IsActive());
  EXPECT_FALSE(m->SkinIsPacked) << "the folder comes before the packed file";
  EXPECT_EQ(form->Codes, (std::vector<int>{skcSkinLoaded, skcStopAnimation, skcSkinApplied}));
  EXPECT_EQ(events, (std::vector<std::string>{"before", "loading", "activate", "after"}));
  EXPECT_EQ(m->GetSkinInfo(), u"14");
  EXPECT_EQ(m->SkinCommonInfo.Author, u"Test author");
  EXPECT_GE(m->GetSkinIndex(u"BUTTON"), 0);
  EXPECT_EQ(m->GetSkinIndex(u"button"), -1) << "section names match exactly";
  EXPECT_GT(m->LengthOfGD(), 0);
  EXPECT_FALSE(m->ManagerState.Contains(TacManagerStateValue::msSkinChanging));
  EXPECT_TRUE(m->GlobalHookInstalled) << "the default manager watches the process while a skin is on";
  EXPECT_FALSE(acDialogsUnskinned);
  EXPECT_TRUE(dialogs_.empty());

  // A change from one active skin to another: no second activation.
  events.clear();
  form->Codes.clear();
  m->SetSkinName(u"Std");
  EXPECT_EQ(events, (std::vector<std::string>{"before", "loading", "after"}));
  EXPECT_EQ(form->Codes, (std::vector<int>{skcSkinLoaded, skcStopAnimation, skcSkinApplied}));
}

TEST_F(SkinActivation, PackedFileIsUsedWithoutAFolder) {
  TsSkinManager* m = ManagerIn(SkinsWith(false, true));
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  EXPECT_TRUE(m->SkinIsPacked);
  EXPECT_GE(m->GetSkinIndex(u"EDIT"), 0);
  EXPECT_FALSE(m->MasterBitmap->Empty()) << "the master bitmap comes from the packed entries";
}

// Options written with a byte order mark, in UTF-8 or in 16-bit units (whose last line ends in the zero byte of its
// line feed), load as the same options in the code page do, from a folder and from a packed file.
TEST_F(SkinActivation, OptionsWithAByteOrderMarkLoad) {
  const std::string ansi = testskin::StandardSkin().options;
  std::string utf16 = "\xFF\xFE";
  for (const char c : ansi) utf16 += {c, '\0'};
  for (const std::string& options : {"\xEF\xBB\xBF" + ansi, utf16})
    for (const bool packed : {false, true}) {
      SCOPED_TRACE(options.substr(0, 2) + (packed ? ", packed" : ", folder"));
      testskin::Skin s = testskin::StandardSkin();
      s.options = options;
      TsSkinManager* m = ManagerIn(SkinsWith(!packed, packed, s));
      m->SetSkinName(u"Std");
      ASSERT_TRUE(m->IsActive());
      EXPECT_EQ(m->SkinCommonInfo.Author, u"Test author");
      EXPECT_GE(m->GetSkinIndex(u"BUTTON"), 0);
    }
}

// Without a skin name the skin folder itself holds the skin: its options file, else a packed file named only ".asz".
TEST_F(SkinActivation, SkinWithoutANameIsTheSkinFolderItself) {
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "options file");
    const std::u16string dir = TempFolder();
    if (packed)
      testskin::WriteFile(Utf8(dir) + ".asz", testskin::Pack(testskin::StandardSkin()));
    else
      testskin::WriteFolder(testskin::StandardSkin(), Utf8(dir), "");
    TsSkinManager* m = ManagerIn(dir);
    m->InternalSkins()->Add()->SetName(u"Inner");  // what a skin name not found falls back on
    m->SetSkinName(u"");
    ASSERT_TRUE(m->IsActive());
    EXPECT_EQ(m->SkinName(), u"");
    EXPECT_EQ(m->SkinIsPacked, packed);
    EXPECT_EQ(m->SkinCommonInfo.SkinPath, dir);
    EXPECT_FALSE(m->MasterBitmap->Empty());
    const int pattern = m->GetTextureIndex(m->GetSkinIndex(u"FORM"), u"FORM", u"PATTERN");
    ASSERT_GE(pattern, 0);
    EXPECT_NE(m->ma()[pattern].Bmp, nullptr) << "the separate image is read beside the options";
  }
}

TEST_F(SkinActivation, FolderSkinAfterAPackedSkinReadsItsOwnImages) {
  testskin::Skin folder = testskin::StandardSkin();
  folder.Find("FORMBG.BMP")->data = testskin::Bmp24(8, 8, [](int, int) { return 0x102030u; });
  const std::u16string dir = SkinsWith(false, true, testskin::StandardSkin(), "Packed");
  testskin::WriteFolder(folder, Utf8(dir), "Folder");
  TsSkinManager* m = ManagerIn(dir);
  m->SetSkinName(u"Packed");
  ASSERT_TRUE(m->SkinIsPacked);
  m->SetSkinName(u"Folder");
  ASSERT_TRUE(m->IsActive());
  EXPECT_FALSE(m->SkinIsPacked);
  EXPECT_EQ(m->PackedSkin(), nullptr) << "the packed skin's reader is gone";
  const int form = m->GetSkinIndex(u"FORM");
  const int pattern = m->GetTextureIndex(form, u"FORM", u"PATTERN");
  ASSERT_GE(pattern, 0);
  ASSERT_NE(m->ma()[pattern].Bmp, nullptr);
  EXPECT_EQ(GetPixel32(m->ma()[pattern].Bmp, 1, 0), 0xFF102030u) << "the folder's image, not the packed one";
}

TEST_F(SkinActivation, BrightnessLimitsDefaultToTheFormatsRange) {
  const struct {
    const char* keys;
    int min, max;
  } cases[] = {{"", -50, 50}, {"BRIGHTMIN=-20\r\nBRIGHTMAX=30\r\n", -20, 30}};
  for (const auto& k : cases) {
    testskin::Skin skin = testskin::StandardSkin();
    const std::string global = "[GLOBALINFO]\r\n";
    skin.options.insert(skin.options.find(global) + global.size(), k.keys);
    TsSkinManager* m = ManagerIn(SkinsWith(true, false, skin));
    m->SetSkinName(u"Std");
    ASSERT_TRUE(m->IsActive());
    EXPECT_EQ(m->SkinCommonInfo.BrightMin, k.min) << k.keys;
    EXPECT_EQ(m->SkinCommonInfo.BrightMax, k.max) << k.keys;
  }
}

TEST_F(SkinActivation, SkinFilesAreFoundWithoutRegardToCase) {
  // The folder, its options file and every image in lower case on disk; the skin and its files named otherwise.
  const std::u16string dir = SkinsWith(true, false, testskin::StandardSkin(), "std");
  for (const auto& f : std::filesystem::directory_iterator(Utf8(dir) + "std")) {
    std::string lower = f.path().filename().string();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::filesystem::rename(f.path(), f.path().parent_path() / lower);
  }
  TsSkinManager* m = ManagerIn(dir);
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  EXPECT_FALSE(m->SkinIsPacked);
  EXPECT_GE(m->GetSkinIndex(u"BUTTON"), 0) << "the options were read";
  EXPECT_FALSE(m->MasterBitmap->Empty());
  for (const char16_t* section : {u"FORM", u"PANEL"}) {
    const int pattern = m->GetTextureIndex(m->GetSkinIndex(section), section, u"PATTERN");
    ASSERT_GE(pattern, 0) << Utf8(section);
    EXPECT_NE(m->ma()[pattern].Bmp, nullptr) << Utf8(section);
  }

  TsSkinManager* packed = ManagerIn(SkinsWith(false, true, testskin::StandardSkin(), "std"));
  packed->SetSkinName(u"STD");
  ASSERT_TRUE(packed->IsActive());
  EXPECT_TRUE(packed->SkinIsPacked);
}

TEST_F(SkinActivation, StoredSkinIsLoadedFromItsPackedData) {
  TsSkinManager* m = ManagerIn(TempFolder());
  TsStoredSkin* stored = m->InternalSkins()->Add();
  stored->SetName(u"Inside");
  const std::string packed = testskin::Pack(testskin::StandardSkin());
  stored->PackedData->WriteBuffer(packed.data(), static_cast<int>(packed.size()));
  m->SetSkinName(u"Missing");
  ASSERT_TRUE(m->IsActive());
  EXPECT_EQ(m->SkinName(), u"Inside");
  EXPECT_GE(m->GetSkinIndex(u"PANEL"), 0);

  // The stored bytes can be written out as a packed file.
  const std::u16string out = TempFolder();
  m->ExtractInternalSkin(u"Inside", out);
  EXPECT_EQ(testskin::ReadFile(Utf8(out) + "Inside extracted.asz"), packed);
  m->ExtractInternalSkin(u"inside", out);
  m->ExtractInternalSkin(u"Inside", out + u"missing/");
  EXPECT_EQ(dialogs_, (std::vector<std::u16string>{u"Skin does not exists.", u"Directory does not exists."}));
}

// Stored skins go into a stream with their packed bytes ("Data") and original name ("OriginName"), and a manager
// that reads them back loads the skin from what it read.
TEST_F(SkinActivation, StoredSkinsAreStreamedWithTheirPackedData) {
  TsSkinManager* from = ManagerIn(TempFolder());
  TsStoredSkin* stored = from->InternalSkins()->Add();
  stored->SetName(u"Inside");
  stored->FAuthor = u"Author";
  stored->FVersion = 14.2;
  stored->FShadow1Blur = 3;
  stored->FBorderColor = 0x123456;
  stored->OrigName = u"Original";
  stored->FMasterBitmap->SetPixelFormat(forms::TPixelFormat::pf24bit);
  stored->FMasterBitmap->SetSize(3, 2);
  stored->FMasterBitmap->Canvas()->SetPixels(2, 1, 0x0000FF);
  const std::string packed = testskin::Pack(testskin::StandardSkin());
  stored->PackedData->WriteBuffer(packed.data(), static_cast<int>(packed.size()));
  from->InternalSkins()->Add()->SetName(u"Plain");  // defaults only
  rtl::TMemoryStream stream;
  rtl::TWriter(&stream).WriteCollection(from->InternalSkins());
  const std::string bytes(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  for (const char* name : {"Data", "OriginName", "MasterBitmap.Data", "Shadow1Blur", "BorderColor", "Version"})
    EXPECT_NE(bytes.find(name), std::string::npos) << name;
  EXPECT_EQ(bytes.find("Shadow1Offset"), std::string::npos) << "a default is not written";

  TsSkinManager* to = ManagerIn(TempFolder());
  stream.SetPosition(0);
  rtl::TReader(&stream).ReadCollection(to->InternalSkins());
  ASSERT_EQ(to->InternalSkins()->Count(), 2);
  const TsStoredSkin* read = to->InternalSkins()->Items(0);
  EXPECT_EQ(read->Name(), u"Inside");
  EXPECT_EQ(read->FAuthor, u"Author");
  EXPECT_DOUBLE_EQ(read->FVersion, 14.2);
  EXPECT_EQ(read->FShadow1Blur, 3);
  EXPECT_EQ(read->FShadow1Offset, 0);
  EXPECT_EQ(read->FBorderColor, 0x123456);
  EXPECT_EQ(read->OrigName, u"Original");
  ASSERT_EQ(read->FMasterBitmap->Width(), 3);
  EXPECT_EQ(read->FMasterBitmap->Canvas()->Pixels(2, 1), 0x0000FF);
  EXPECT_EQ(to->InternalSkins()->Items(1)->FShadow1Blur, -1);
  EXPECT_EQ(to->InternalSkins()->Items(1)->PackedData->Size(), 0);
  to->SetSkinName(u"Inside");
  ASSERT_TRUE(to->IsActive());
  EXPECT_TRUE(to->SkinIsPacked);
  EXPECT_GE(to->GetSkinIndex(u"PANEL"), 0);
}

TEST_F(SkinActivation, PackedFileWithoutOptionsIsReportedAndNotLoaded) {
  auto* form = new CommandForm;
  form->HandleNeeded();
  const std::u16string dir = TempFolder();
  testskin::WriteFile(Utf8(dir) + "Bad.asz", testskin::PackEntries({{"MASTER.BMP", "BM"}}));
  TsSkinManager* m = ManagerIn(dir);
  m->SetSkinName(u"Bad");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], u"Internal format error in the \"Bad\" skin. Please, update this skin to latest version.");
  EXPECT_FALSE(m->IsActive());
  EXPECT_FALSE(m->Active()) << "switched off, as when no skin is found";
  // The forms hear that the skin is gone, and draw themselves in the standard look.
  EXPECT_EQ(form->Codes, (std::vector<int>{skcSkinRemoved}));
  EXPECT_FALSE(m->ManagerState.Contains(TacManagerStateValue::msSkinChanging));
}

TEST_F(SkinActivation, MalformedDescriptorRefusesTheSkinWithOneMessage) {
  testskin::Skin broken = testskin::StandardSkin();
  broken.options += "[BROKEN]\r\nBORDERSMASK=^00x0^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n";
  const std::u16string dir = SkinsWith(true, false);
  testskin::WriteFolder(broken, Utf8(dir), "Broken");
  TsSkinManager* m = ManagerIn(dir);
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  m->SetSkinName(u"Broken");
  EXPECT_EQ(dialogs_,
            std::vector<std::u16string>{
                u"Internal format error in the \"Broken\" skin. Please, update this skin to latest version."});
  EXPECT_FALSE(m->IsActive()) << "the skin data stays reset";
  EXPECT_FALSE(m->Active());
  EXPECT_FALSE(m->ManagerState.Contains(TacManagerStateValue::msSkinChanging));
}

TEST_F(SkinActivation, NewerSkinVersionWarnsUnlessPreviewing) {
  testskin::Skin newer = testskin::StandardSkin();
  const auto at = newer.options.find("VERSION=14.00");
  newer.options.replace(at, 13, "VERSION=15.00");
  const std::u16string dir = SkinsWith(true, false, newer);
  TsSkinManager* m = ManagerIn(dir);
  m->SetSkinName(u"Std");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find(u"This version of the skin has not complete support"), std::u16string::npos);
  EXPECT_TRUE(m->SkinningRules().Contains(TacSkinningRule::srStdDialogs)) << "the rule comes back after the box";
  EXPECT_TRUE(m->IsActive());

  rtl::SetCommandLine({u"/acpreview"});
  dialogs_.clear();
  m->SetSkinName(u"Std");
  EXPECT_TRUE(dialogs_.empty());
  rtl::RestoreCommandLine();
}

TEST_F(SkinActivation, DeactivationRemovesTheSkinAndTheRedirection) {
  auto* form = new CommandForm;
  form->Show();
  Pump();
  TsSkinManager* m = ManagerIn(SkinsWith(true, false));
  m->Options()->SetChangeSysColors(true);
  int deactivated = 0;
  m->OnDeactivate = [&](rtl::TObject*) { ++deactivated; };
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  EXPECT_TRUE(SysColorsRedirected());
  EXPECT_EQ(win::GetSysColor(win::COLOR_WINDOW), static_cast<win::DWORD>(m->PaletteColor(P::pcEditBG)));

  form->Codes.clear();
  m->SetActive(false);
  EXPECT_FALSE(m->IsActive());
  EXPECT_EQ(form->Codes, std::vector<int>{skcSkinRemoved});
  EXPECT_EQ(deactivated, 1);
  EXPECT_FALSE(SysColorsRedirected());
  EXPECT_FALSE(m->GlobalHookInstalled);
  EXPECT_TRUE(acDialogsUnskinned);
  EXPECT_EQ(m->GetSkinInfo(), u"N/A");
}

TEST_F(SkinActivation, ColourSettingsRecolourTheLoadedSkin) {
  testskin::Skin coloured = testskin::StandardSkin();
  const std::string white = "[EDIT]\r\nCOLOR=16777215";
  coloured.options.replace(coloured.options.find(white), white.size(), "[EDIT]\r\nCOLOR=3170496");
  TsSkinManager* m = ManagerIn(SkinsWith(true, false, coloured));
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  const auto palette = m->Palette;
  const TColor button = m->gd()[static_cast<size_t>(m->GetSkinIndex(u"BUTTON"))].Props[0].Color;
  int after = 0;
  m->OnAfterChange = [&](rtl::TObject*) { ++after; };

  m->SetHueOffset(120);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(m->PaletteColor(P::pcSelectionBG), ShiftColorHue(120, palette[static_cast<size_t>(P::pcSelectionBG)]));
  EXPECT_EQ(m->gd()[static_cast<size_t>(m->GetSkinIndex(u"BUTTON"))].Props[0].Color, ShiftColorHue(120, button));
  // The brushes show the colours the skin is painted with.
  win::LOGBRUSH lb{};
  win::GetObjectW(m->Brushes[static_cast<size_t>(P::pcEditBG)], sizeof lb, &lb);
  EXPECT_NE(m->PaletteColor(P::pcEditBG), palette[static_cast<size_t>(P::pcEditBG)]);
  EXPECT_EQ(lb.lbColor, static_cast<win::COLORREF>(m->PaletteColor(P::pcEditBG)));

  m->SetHueOffset(0);
  EXPECT_EQ(m->Palette, palette) << "the skin is loaded again from its files";
  m->SetBrightness(40);
  EXPECT_EQ(m->Palette, palette) << "brightness leaves the palette";
  EXPECT_EQ(m->gd()[static_cast<size_t>(m->GetSkinIndex(u"BUTTON"))].Props[0].Color,
            static_cast<TColor>(AdjustColorBrightness(static_cast<std::uint32_t>(button), 40)));
  // A darker skin gets no text contour where the skin has none.
  m->SetBrightness(-40);
  EXPECT_EQ(m->gd()[static_cast<size_t>(m->GetSkinIndex(u"BUTTON"))].Props[0].FontColor.Left, -1);
}

// A hue shift leaves the close buttons' colours with BIKEEPHUE 1 or more, and those of every title button with
// BIKEEPHUE exactly 1; an image with a file of its own is spared as the pieces of the master bitmap are.
TEST_F(SkinActivation, HueShiftSparesTheTitleButtonsTheSkinKeeps) {
  const auto skinKeeping = [](int Keep) {
    testskin::Skin s = testskin::StandardSkin();
    const std::string global = "[GLOBALINFO]\r\n";
    s.options.insert(s.options.find(global) + global.size(),
                     "BIKEEPHUE=" + std::to_string(Keep) +
                         "\r\n"
                         "BICONMAX=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n"
                         "BICONCLOSE=CLOSE.BMP\r\n");
    s.files.push_back({"CLOSE.BMP", testskin::Bmp24(16, 16, [](int, int) { return 0x2080F0u; })});
    return s;
  };
  const std::u16string dir = SkinsWith(true, false, skinKeeping(1), "Keep1");
  testskin::WriteFolder(skinKeeping(2), Utf8(dir), "Keep2");
  TsSkinManager* m = ManagerIn(dir);
  const std::uint32_t shifted = RotateHue(120, testskin::MasterPixel(30, 20)) & 0xFFFFFF;
  const struct {
    const char16_t* name;
    std::uint32_t maxButton;
  } cases[] = {{u"Keep1", testskin::MasterPixel(30, 20)}, {u"Keep2", shifted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    m->SetSkinName(c.name);
    ASSERT_TRUE(m->IsActive());
    m->SetHueOffset(120);
    EXPECT_EQ(static_cast<std::uint32_t*>(m->MasterBitmap->ScanLine(20))[30] & 0xFFFFFF, c.maxButton);
    const TsMaskData* close = nullptr;
    for (const TsMaskData& md : m->ma())
      if (md.PropertyName == u"BICONCLOSE") close = &md;
    ASSERT_TRUE(close && close->Bmp);
    EXPECT_EQ(static_cast<std::uint32_t*>(close->Bmp->ScanLine(5))[5] & 0xFFFFFF, 0x2080F0u);
    m->SetHueOffset(0);
  }
}

TEST_F(SkinActivation, ColourChangesFilterACopyOfTheMasterBitmapTheLoadDecoded) {
  const std::u16string dir = SkinsWith(true, false);
  testskin::WriteFolder(testskin::StandardSkin(), Utf8(dir), "Bare");
  std::filesystem::remove(Utf8(dir) + "Bare/MASTER.BMP");
  TsSkinManager* m = ManagerIn(dir);
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  auto pixel = [&](int x, int y) { return static_cast<std::uint32_t*>(m->MasterBitmap->ScanLine(y))[x] & 0xFFFFFF; };
  ASSERT_EQ(pixel(30, 20), testskin::MasterPixel(30, 20));
  EXPECT_EQ(m->DecodedMaster, nullptr) << "unfiltered, the master bitmap is the decoded image: held once";
  // Gone from the disk: a colour change works from the image decoded by the load, not from the file.
  std::filesystem::remove(Utf8(dir) + "Std/MASTER.BMP");
  m->SetHueOffset(120);
  ASSERT_FALSE(m->MasterBitmap->Empty());
  EXPECT_EQ(pixel(30, 20), RotateHue(120, testskin::MasterPixel(30, 20)) & 0xFFFFFF);
  EXPECT_EQ(pixel(20, 16), 0xFF00FFu) << "keyed pixels stay keyed";
  m->SetHueOffset(0);
  EXPECT_EQ(pixel(30, 20), testskin::MasterPixel(30, 20)) << "the filter changed the copy, not the kept image";
  m->SetBrightness(40);
  EXPECT_NE(pixel(30, 20), testskin::MasterPixel(30, 20));
  m->SetBrightness(0);
  EXPECT_EQ(pixel(30, 20), testskin::MasterPixel(30, 20));
  // Another skin is read from its own files: one whose master bitmap is gone cannot be shown and is refused.
  m->SetSkinName(u"Bare");
  EXPECT_FALSE(m->IsActive());
}

TEST_F(SkinActivation, ScaledImagesAreMadeForAnyPPI) {
  TsSkinManager* m = ManagerIn(SkinsWith(true, false));
  TsMaskData md;
  EXPECT_EQ(m->GetScaledMaskData(u"BUTTON", u"BORDERSMASK", md, 96), -1) << "no skin yet";
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());

  ASSERT_EQ(m->GetScaledMaskData(u"BUTTON", u"BORDERSMASK", md, 96), 96);
  ASSERT_NE(md.Bmp, nullptr);
  EXPECT_EQ(md.Bmp->Width(), 60);
  EXPECT_EQ(md.Bmp->Height(), 40);
  EXPECT_EQ(md.Width, 20);
  EXPECT_EQ(md.Height, 20);
  EXPECT_EQ(md.Cfg & 1, 1) << "keyed pixels in the corners";
  delete md.Bmp;

  ASSERT_EQ(m->GetScaledMaskData(u"BUTTON", u"BORDERSMASK", md, 144), 144);
  ASSERT_NE(md.Bmp, nullptr);
  EXPECT_EQ(md.DivPPI, 96);
  EXPECT_EQ(md.Bmp->Width(), 90);
  delete md.Bmp;
  EXPECT_EQ(m->GetScaledMaskData(u"BUTTON", u"NOSUCHIMAGE", md, 96), -1);

  // A piece named far past the 128 x 64 master is the part of it that lies there, not a picture of the size the
  // descriptor asks (here 400 MB): at the density it was drawn for, and at another with draw mode 8 (kept as drawn).
  const struct {
    const char16_t* piece;
    int ppi;
  } far[] = {{u"&0100000099999999000000000000000010000000000", 96},
             {u"&0100000099999999000000000000000010008000000", 120}};
  for (const auto& c : far) {
    m->SkinCommonInfo.OptionsDat->WriteString(u"BUTTON", u"FARPIECE", c.piece);
    ASSERT_EQ(m->GetScaledMaskData(u"BUTTON", u"FARPIECE", md, c.ppi), c.ppi) << Utf8(c.piece);
    ASSERT_NE(md.Bmp, nullptr);
    EXPECT_EQ((std::array<int, 2>{md.Bmp->Width(), md.Bmp->Height()}), (std::array<int, 2>{28, 64}));
    EXPECT_EQ(md.R, (TRect{0, 0, 28, 64}));
    delete md.Bmp;
  }
}

// The lookup takes the variant a load at the same density takes: the one drawn for it, else the nearest denser one,
// else the densest of the sparser ones.
TEST_F(SkinActivation, ScaledImageLookupTakesTheVariantDrawnForItsDensity) {
  TsSkinManager* m = ManagerIn(SkinsWith(true, false));
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  // A piece of the master, 20 pixels square: its rectangle, no borders, one frame, image type 1.
  const char16_t* piece =
      u"&0000000000200020"
      u"0000000000000000"
      u"1"
      u"0"
      u"1"
      u"00"
      u"000000";
  for (const char16_t* key : {u"VARIANTS", u"VARIANTS*125", u"VARIANTS*150"})
    m->SkinCommonInfo.OptionsDat->WriteString(u"BUTTON", key, piece);
  const struct { int ppi, drawnFor; } cases[] = {{96, 96}, {120, 120}, {130, 144}, {144, 144}, {192, 144}, {240, 144}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppi);
    TsMaskData md;
    ASSERT_EQ(m->GetScaledMaskData(u"BUTTON", u"VARIANTS", md, c.ppi), c.ppi);
    EXPECT_EQ(md.DivPPI, c.drawnFor);
    delete md.Bmp;
  }
}

// An image the lookup cannot give is answered -1, the skin staying as it is: a border field that is no number, and
// an image file that is no picture.
TEST_F(SkinActivation, ScaledImageLookupAnswersMinusOneForDamagedImages) {
  const std::u16string dir = SkinsWith(true, false);
  TsSkinManager* m = ManagerIn(dir);
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  // Named after the load, which would have refused the skin for them.
  m->SkinCommonInfo.OptionsDat->WriteString(u"BUTTON", u"BADFIELD", u"^0000^0016^0060^0056^00X3^0003^0003^0003^3^1^01");
  m->SkinCommonInfo.OptionsDat->WriteString(u"BUTTON", u"BADFILE", u"BROKEN.BMP");
  testskin::WriteFile(Utf8(dir) + "Std/BROKEN.BMP", "BM this is no bitmap");
  for (const char16_t* prop : {u"BADFIELD", u"BADFILE"}) {
    TsMaskData md;
    int answer = 0;
    EXPECT_NO_THROW(answer = m->GetScaledMaskData(u"BUTTON", prop, md, 96)) << Utf8(prop);
    EXPECT_EQ(answer, -1) << Utf8(prop);
    EXPECT_EQ(md.Bmp, nullptr);
  }
  EXPECT_TRUE(m->IsActive());
}

// Colours a load takes from the palette are the loaded skin's own: the side colours of the window light (which
// may name system or palette colours) and the text colour of the sections the load adds.
TEST_F(SkinActivation, ColoursTheLoadTakesFromThePaletteAreTheSkins) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.options.replace(skin.options.find("FONTCOLOR=0"), 11, "FONTCOLOR=4210752");  // of GLOBALINFO
  skin.options.insert(skin.options.find("TITLEHEIGHT"),
                      "LO_COLORL=-16777201\r\n"  // the button face
                      "LO_COLORT=-16777198\r\n"  // the button text
                      "LO_COLORR=-16777210\r\n"  // the window frame
                      "LO_COLORB=1193046\r\n");  // 0x123456 as it stands
  TsSkinManager* m = ManagerIn(SkinsWith(true, false, skin));
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  const TColor main = 15790320, text = 0x404040, border = 8421504;
  ASSERT_EQ(m->PaletteColor(P::pcMainColor), main);
  ASSERT_EQ(m->PaletteColor(P::pcLabelText), text);
  ASSERT_EQ(m->PaletteColor(P::pcBorder), border);
  const TacSkinData* sd = m->CommonSkinData(96);
  const TacOutEffData& light = sd->oe[0];
  ASSERT_GE(light.Mask, 0);
  const TsMaskData& image = sd->ma[static_cast<size_t>(light.Mask)];
  const int w = image.R.right, h = image.R.bottom / 2;
  auto pixel = [](TColor c) { return 0xFF000000u | SwapRedBlue(static_cast<std::uint32_t>(c)); };
  struct Side {
    const char* what;
    TColor color, expected;
    int x, y;
  } sides[] = {
      {"left", light.ColorL, main, 0, h / 2},
      {"top", light.ColorT, text, w / 2, 0},
      {"right", light.ColorR, border, w - 1, h / 2},
      {"bottom", light.ColorB, 0x123456, w / 2, h - 1},
  };
  for (const Side& s : sides) {
    EXPECT_EQ(s.color, s.expected) << s.what;
    EXPECT_EQ(GetPixel32(image.Bmp, s.x, s.y), pixel(s.expected)) << s.what;
  }
  for (const char16_t* added : {u"TRANSPARENT", u"MAINCOLOR"}) {
    const int i = m->GetSkinIndex(added);
    ASSERT_GE(i, 0);
    EXPECT_EQ(sd->gd[static_cast<size_t>(i)].Props[0].FontColor.Color, text) << rtl::StringToUtf8(added);
  }
}

// A border image's corners hold a keyed pixel when one lies in the corner of any frame, in the upper half's top or
// bottom band; the huge button's border is marked by its section's name in any case.
TEST_F(SkinActivation, BorderFlagsTellKeyedCornersOfEveryFrame) {
  TsSkinManager* m = NewManager();
  TBitmap bmp;
  bmp.SetPixelFormat(forms::TPixelFormat::pf32bit);
  bmp.SetSize(60, 40);  // three frames of 20, two halves of 20, corners of 3
  auto mask = [&](const char16_t* Section, const char16_t* Property) {
    TsMaskData md;
    md.Bmp = &bmp;
    md.R = TRect{0, 0, 60, 40};
    md.ImageCount = 3;
    md.MaskType = 1;
    md.WL = md.WT = md.WR = md.WB = 3;
    md.ClassName = Section;
    md.PropertyName = Property;
    return md;
  };
  struct Case {
    int x, y, flags;
  } cases[] = {
      {-1, -1, 0},  // no keyed pixel
      {0, 0, 1},   {2, 2, 1},   {57, 2, 1}, {22, 0, 1}, {38, 18, 1}, {1, 17, 1}, {41, 19, 1},
      {3, 0, 0},   {10, 10, 0}, {25, 2, 0}, {21, 3, 0}, {56, 0, 0},  {0, 16, 0}, {0, 22, 0},
  };
  for (const Case& c : cases) {
    for (int y = 0; y < 40; ++y) std::fill_n(static_cast<std::uint32_t*>(bmp.ScanLine(y)), 60, 0xFF808080u);
    if (c.x >= 0) static_cast<std::uint32_t*>(bmp.ScanLine(c.y))[c.x] = 0xFFFF00FFu;
    EXPECT_EQ(m->GetBorderImageFlags(mask(u"BUTTON", u"BORDERSMASK")), c.flags) << c.x << "," << c.y;
  }
  EXPECT_EQ(m->GetBorderImageFlags(mask(u"BUTTON_HUGE", u"BORDERSMASK")), 2);
  // The options match names as written: a section of another case is not the huge button's.
  EXPECT_EQ(m->GetBorderImageFlags(mask(u"Button_Huge", u"BORDERSMASK")), 0);
  EXPECT_EQ(m->GetBorderImageFlags(mask(u"BUTTON_HUGE", u"PATTERN")), 0);
  EXPECT_EQ(m->GetBorderImageFlags(mask(u"BUTTON_HUG", u"BORDERSMASK")), 0);
}

// Options naming many large pieces of the master as border images (a damaged or hostile skin) load in steps of the
// master's size, not of the pieces' sizes together; the answers stay those of a scan. The pieces reach no keyed pixel
// (their right borders are 0 and they start past the first column), and the last one, the master whole, reaches the
// keyed pixel in the first column.
TEST_F(SkinActivation, BorderFlagsOfManyLargePiecesCostAPassOverTheMaster) {
  constexpr int kSide = 256, kPieces = 200;
  testskin::Skin skin;
  skin.options = "[GLOBALINFO]\r\nMASTERBITMAP=MASTER.BMP\r\n[PIECES]\r\n";
  auto piece = [](int left) {
    char d[64];
    std::snprintf(d, sizeof d, "&%04d000002560256999999990000999990001000000", left);
    return std::string(d);
  };
  for (int i = 1; i <= kPieces; ++i) skin.options += "P" + std::to_string(i) + "=" + piece(i) + "\r\n";
  skin.options += "WHOLE=" + piece(0) + "\r\n";
  skin.files.push_back({"MASTER.BMP", testskin::Bmp24(kSide, kSide, [](int x, int y) {
                          return x == 0 && y == 100 ? 0xFF00FFu : 0x808080u;
                        })});
  TsSkinManager* m = ManagerIn(SkinsWith(true, false, skin));
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  const auto cfg = [m](const char16_t* Key) {
    const int i = m->GetMaskIndex(u"PIECES", Key);
    return i < 0 ? -1 : m->ma()[static_cast<size_t>(i)].Cfg;
  };
  EXPECT_EQ(cfg(u"P1"), 0);
  EXPECT_EQ(cfg(u"P200"), 0);
  EXPECT_EQ(cfg(u"WHOLE"), 1);
  EXPECT_LT(m->BorderScanSteps, 20u * kSide * kSide);
}

// The lookups over hand-made tables: parents by name, visited sections stop the search.
TEST_F(SkinActivation, LookupsFollowParentSectionsAndStopAtCycles) {
  TsSkinManager* m = NewManager();
  TacSkinData d(m, 96);
  auto section = [&](const char16_t* name, const char16_t* parent) {
    TsGeneralData g;
    g.ClassName = name;
    g.ParentClass = parent;
    d.gd.push_back(g);
  };
  section(u"BUTTON", u"");                 // 0
  section(u"SPEEDBUTTON", u"BUTTON");      // 1
  section(u"TOOLBUTTON", u"SPEEDBUTTON");  // 2
  section(u"SELFREF", u"SELFREF");         // 3
  section(u"CYCA", u"CYCB");               // 4
  section(u"CYCB", u"CYCA");               // 5
  auto image = [&](int index, const char16_t* name, const char16_t* prop, TacImgType type) {
    TsMaskData md;
    md.SkinIndex = index;
    md.ClassName = name;
    md.PropertyName = prop;
    md.ImgType = type;
    d.ma.push_back(md);
  };
  image(0, u"BUTTON", u"BORDERSMASK", TacImgType::itisaBorder);    // 0
  image(0, u"BUTTON", u"PATTERN", TacImgType::itisaTexture);       // 1
  image(1, u"SPEEDBUTTON", u"GLYPHMASK", TacImgType::itisaGlyph);  // 2

  EXPECT_EQ(m->GetSkinIndex(u"TOOLBUTTON", &d), 2);
  EXPECT_EQ(m->GetMaskIndex(2, u"TOOLBUTTON", u"BORDERSMASK", &d), 0) << "from the grandparent";
  EXPECT_EQ(m->GetMaskIndex(2, u"BORDERSMASK", &d), 0);
  EXPECT_EQ(m->GetMaskIndex(2, u"GLYPHMASK", &d), 2);
  EXPECT_EQ(m->GetMaskIndex(u"TOOLBUTTON", u"BORDERSMASK", &d), -1) << "by name: no parents";
  EXPECT_EQ(m->GetMaskIndex(u"BUTTON", u"BORDERSMASK", &d), 0);
  EXPECT_EQ(m->GetTextureIndex(2, u"TOOLBUTTON", u"PATTERN", &d), 1);
  EXPECT_EQ(m->GetTextureIndex(2, u"PATTERN", &d), 1);
  EXPECT_EQ(m->GetTextureIndex(0, u"BORDERSMASK", &d), -1) << "only textures";
  struct Miss {
    int index;
    const char16_t* section;
  };
  for (const Miss& c :
       {Miss{3, u"SELFREF"}, Miss{4, u"CYCA"}, Miss{5, u"CYCB"}, Miss{-1, u"BUTTON"}, Miss{99, u"BUTTON"}}) {
    EXPECT_EQ(m->GetMaskIndex(c.index, c.section, u"NOSUCH", &d), -1) << rtl::StringToUtf8(c.section);
    EXPECT_EQ(m->GetMaskIndex(c.index, u"NOSUCH", &d), -1);
    EXPECT_EQ(m->GetTextureIndex(c.index, c.section, u"NOSUCH", &d), -1);
  }
  EXPECT_EQ(m->GetSkinIndex(u"", &d), -1);
  // Along a chain of 40 sections the walk visits 32: L8 reaches L39's images, L7 does not.
  std::vector<String> chain;
  for (int i = 0; i < 40; ++i) chain.push_back(u"L" + rtl::IntToStr(i));
  const int first = static_cast<int>(d.gd.size());
  for (int i = 0; i < 40; ++i) section(chain[i].c_str(), i + 1 < 40 ? chain[i + 1].c_str() : u"");
  image(first + 39, chain[39].c_str(), u"BORDERSMASK", TacImgType::itisaBorder);  // 3
  image(first + 39, chain[39].c_str(), u"PATTERN", TacImgType::itisaTexture);     // 4
  EXPECT_EQ(m->GetMaskIndex(first + 8, u"BORDERSMASK", &d), 3);
  EXPECT_EQ(m->GetMaskIndex(first + 7, u"BORDERSMASK", &d), -1);
  EXPECT_EQ(m->GetTextureIndex(first + 8, u"PATTERN", &d), 4);
  EXPECT_EQ(m->GetTextureIndex(first + 7, u"PATTERN", &d), -1);
  // An image under a class name no section has is found by that name.
  image(-1, u"ADDED", u"PATTERN", TacImgType::itisaTexture);  // 5
  EXPECT_EQ(m->GetTextureIndex(0, u"ADDED", u"PATTERN", &d), 5);
  EXPECT_EQ(m->GetTextureIndex(0, u"ADDED", u"HOTPATTERN", &d), -1);
}

// A skinned form answers the PPI it was last scaled to.
class ScaledForm : public CommandForm {
 public:
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == SM_ALPHACMD && AlphaCmdOf(Message) == skcSetPPI) PPI = static_cast<int>(Message.LParam);
    if (Message.Msg == SM_ALPHACMD && AlphaCmdOf(Message) == skcGetPPI) {
      Message.Result = PPI;
      return;
    }
    CommandForm::WndProc(Message);
  }
  int PPI = 96;
};

TEST_F(SkinActivation, CustomPPIReloadsTheSkinAndRescalesSkinnedForms) {
  TsSkinManager* m = ManagerIn(SkinsWith(true, false));
  auto* form = new ScaledForm;
  form->SetClientWidth(400);
  form->SetClientHeight(300);
  form->Show();
  AddSkinnedForm(form);
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  ASSERT_EQ(m->CommonSkinData()->PPI, 96);

  m->Options()->SetPixelsPerInch(120);  // only stored outside the custom mode
  EXPECT_EQ(form->ClientWidth(), 400);
  EXPECT_EQ(m->CommonSkinData()->PPI, 96);

  m->Options()->SetScaleMode(TacScaleMode::smCustomPPI);  // the stored 120 comes into force
  EXPECT_EQ(m->CommonSkinData()->PPI, 120);
  EXPECT_EQ(form->ClientWidth(), 500);
  m->Options()->SetPixelsPerInch(144);
  EXPECT_TRUE(m->IsActive());
  EXPECT_EQ(m->CommonSkinData()->PPI, 144) << "the skin is loaded again for the new PPI";
  EXPECT_EQ(form->ClientWidth(), 600);
  EXPECT_EQ(form->ClientHeight(), 450);
  EXPECT_FALSE(m->ManagerState.Contains(TacManagerStateValue::msScaleChanging));
  EXPECT_FALSE(m->NoAutoUpdate);
  RemoveSkinnedForm(form);
}

TEST_F(SkinActivation, HueOffsetLeavesTheCloseButtonsColours) {
  testskin::Skin s = testskin::StandardSkin();
  const std::string globals = "[GLOBALINFO]\r\n";
  s.options.insert(s.options.find(globals) + globals.size(), "BIKEEPHUE=2\r\nBICONCLOSE=@0000@0000@0016@0016@1@0\r\n");
  TsSkinManager* m = ManagerIn(SkinsWith(true, false, s));
  m->SetHueOffset(120);
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  ASSERT_GE(m->GetMaskIndex(u"GLOBALINFO", u"BICONCLOSE"), 0);
  auto pixel = [&](int x, int y) { return static_cast<std::uint32_t*>(m->MasterBitmap->ScanLine(y))[x] & 0xFFFFFF; };
  EXPECT_EQ(pixel(5, 5), testskin::MasterPixel(5, 5)) << "the close button keeps its colour";
  EXPECT_EQ(pixel(15, 15), testskin::MasterPixel(15, 15));
  EXPECT_EQ(pixel(30, 20), RotateHue(120, testskin::MasterPixel(30, 20)) & 0xFFFFFF);
  EXPECT_EQ(pixel(20, 16), 0xFF00FFu) << "keyed pixels stay keyed";
}

// The part of form skinning the scale change works with.
class FakeProvider : public testskin::PlainFormProvider {
 public:
  FakeProvider(forms::TCustomForm* F, TsSkinManager* M) : testskin::PlainFormProvider(F), manager(M) {}
  TsSkinManager* SkinManager() const override { return manager; }
  int FormState() const override { return state; }
  void SetFormState(int State) override {
    state = State;
    states.push_back(State);
  }
  TsSkinManager* manager;
  int state = 0;
  std::vector<int> states;
};

TEST_F(SkinActivation, ScaleModeChangeFreezesAndReleasesTheSkinnedForms) {
  TsSkinManager* m = ManagerIn(SkinsWith(true, false));
  auto* form = new ScaledForm;
  form->SetClientWidth(400);
  form->Show();
  Pump();
  AddSkinnedForm(form);
  FakeProvider provider(form, m);
  FormRegistryServices().GetProvider = [&](forms::TCustomForm* f) -> TacSkinnedFormProvider* {
    return f == form ? &provider : nullptr;
  };
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  form->Codes.clear();
  provider.states.clear();

  m->Options()->SetScaleMode(TacScaleMode::sm125);

  // Frozen, released, then locked once more for the repaint of the reloaded skin.
  EXPECT_EQ(provider.states, (std::vector<int>{0x1180, 0x11180, 0, 0, 0x10000, 0}));
  EXPECT_EQ(form->ClientWidth(), 500);
  EXPECT_EQ(m->CommonSkinData()->PPI, 120);
  const auto& c = form->Codes;
  ASSERT_NE(std::find(c.begin(), c.end(), skcPrepareCache), c.end());
  EXPECT_LT(std::find(c.begin(), c.end(), skcSetPPI), std::find(c.begin(), c.end(), skcPrepareCache))
      << "the form is rescaled while frozen";
  EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
  FormRegistryServices().GetProvider = nullptr;
  RemoveSkinnedForm(form);
}

TEST_F(SkinActivation, ScaledPPIFollowsTheScaleModeNotTheMonitor) {
  auto* form = new CommandForm;
  form->HandleNeeded();
  const int monitor = GetControlPPI(form);
  TsSkinManager* m = ManagerIn(SkinsWith(true, false));
  EXPECT_EQ(GetScaledPPI(nullptr, form, true), monitor) << "no active skin: the monitor's";
  EXPECT_EQ(GetScaledPPI(m, form, false), acScalePPI[static_cast<size_t>(m->GetScale())]);
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  const struct {
    TacScaleMode mode;
    int ppi;
  } cases[] = {{TacScaleMode::sm100, 96},  {TacScaleMode::sm125, 120},       {TacScaleMode::sm150, 144},
               {TacScaleMode::sm200, 192}, {TacScaleMode::smCustomPPI, 168}, {TacScaleMode::smOldMode, 96}};
  for (const auto& c : cases) {
    m->Options()->SetPixelsPerInch(168);
    m->Options()->SetScaleMode(c.mode);
    EXPECT_EQ(GetScaledPPI(nullptr, form, true), c.ppi) << static_cast<int>(c.mode);
    EXPECT_EQ(GetScaledPPI(m, nullptr, true), c.ppi) << static_cast<int>(c.mode);
  }
}

TEST_F(SkinActivation, StoredSkinWithoutDataDoesNotInheritThePreviousSkin) {
  TsSkinManager* m = ManagerIn(SkinsWith(true, false));
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  m->InternalSkins()->Add()->SetName(u"Empty");
  m->SetSkinName(u"Empty");
  EXPECT_EQ(m->SkinName(), u"Empty");
  EXPECT_EQ(m->GetSkinIndex(u"BUTTON"), -1) << "the previous skin's options are not loaded under the new name";
  EXPECT_EQ(m->SkinCommonInfo.Author, u"");
}

}  // namespace

// ---- Skins that cannot be read whole ---------------------------------------------------------------------------

namespace {

// The highest resident memory of the process so far, in bytes.
std::uint64_t PeakMemory() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return std::uint64_t(u.ru_maxrss) * 1024;
}

// Cuts the file to the given part of its size.
std::function<void(const std::string&)> CutTo(double Part) {
  return [Part](const std::string& path) {
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(std::filesystem::file_size(path) * Part));
  };
}

}  // namespace

// A title button the hue shift spares, named by a descriptor as a rectangle far past the master bitmap (9999 pixels
// a side), is kept as the part of it in the master: the shift does not make a picture of hundreds of megabytes.
TEST_F(SkinActivation, ATitleButtonKeptFromTheHueShiftIsThePartOfItInTheMaster) {
  testskin::Skin s = testskin::StandardSkin();
  const std::string global = "[GLOBALINFO]\r\n";
  s.options.insert(s.options.find(global) + global.size(),
                   "BIKEEPHUE=1\r\nBICONMIN=&0100000099999999000000000000000010000000000\r\n");
  TsSkinManager* m = ManagerIn(SkinsWith(true, false, s));
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  const std::uint64_t before = PeakMemory();
  m->SetHueOffset(120);
  EXPECT_LT(PeakMemory() - before, std::uint64_t{64} << 20);
  ASSERT_TRUE(m->IsActive());
  EXPECT_EQ(static_cast<std::uint32_t*>(m->MasterBitmap->ScanLine(20))[110] & 0xFFFFFF, testskin::MasterPixel(110, 20))
      << "the kept part keeps its colour";
}

// A skin file larger than any skin's (a sparse file of 600 MB here) is refused from its size: it is never read, so
// the process's memory does not grow by it.
TEST_F(SkinActivation, OversizedSkinFilesAreRefusedBeforeTheyAreRead) {
  const auto huge = [](const std::string& path) { std::filesystem::resize_file(path, std::uintmax_t{600} << 20); };
  const Damage cases[] = {
      {"options", false, "Options.dat", TacSkinFault::sfTooLarge, huge},
      {"master bitmap", false, "MASTER.BMP", TacSkinFault::sfTooLarge, huge},
      {"separate image", false, "FORMBG.BMP", TacSkinFault::sfTooLarge, huge},
      {"packed file", true, "", TacSkinFault::sfTooLarge, huge},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    const Spoilt s = SpoiltSkin(c);
    const std::uint64_t before = PeakMemory();
    s.manager->SetSkinName(u"Std");
    EXPECT_LT(PeakMemory() - before, std::uint64_t{64} << 20);
    EXPECT_FALSE(s.manager->IsActive());
    ASSERT_EQ(refused_.size(), 1u);
    EXPECT_EQ(refused_[0].Fault, c.fault);
    EXPECT_EQ(Utf8(refused_[0].FileName), s.path);
  }
}

// Hundreds of large images that each meet their own bound (some megabytes of files that decode to gigabytes) are
// refused from their headers before any is decoded (the first, cut short, is never found damaged), naming the one
// that takes the skin's pictures past their bound together.
TEST_F(SkinActivation, ImagesOfMorePixelsTogetherThanASkinsAreRefusedBeforeTheyAreDecoded) {
  testskin::Skin hostile = testskin::With(testskin::StandardSkin(), testskin::Pictures(400));
  std::string& first = hostile.Find("PIC0.PNG")->data;
  first.resize(first.size() / 2);
  const std::u16string dir = SkinsWith(true, false, hostile);
  TsSkinManager* m = ManagerIn(dir);
  std::vector<TacSkinRefusal> refusals;
  m->OnSkinRefused = [&](rtl::TObject*, const TacSkinRefusal& r) { refusals.push_back(r); };
  m->SetSkinName(u"Std");
  EXPECT_FALSE(m->IsActive());
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].Fault, TacSkinFault::sfTooManyPixels);
  // Beside the skin's own pictures (fewer than the bound leaves past whole images), the first image past it.
  const std::uint64_t whole = 2048 * 2048;
  ASSERT_GT(kMaxSkinTotalPixels % whole, 16384u);
  EXPECT_EQ(Utf8(refusals[0].FileName), Utf8(dir) + "Std/PIC" + std::to_string(kMaxSkinTotalPixels / whole) + ".PNG");
}

// The system gives no more memory while a skin loads (a child process whose address space is capped a little
// above what it holds): the skin is refused and told once, and the manager keeps the standard look. Nothing escapes
// the load to end the program.
TEST_F(SkinActivation, RunningOutOfMemoryWhileASkinLoadsRefusesIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than a cap leaves";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Images that take the skin's pictures near their bound, in memory capped to a quarter of what they take decoded
  // beyond what the process holds (the heap first gives back what making the images left free).
  const std::uint64_t fill = kMaxSkinTotalPixels - 16384, whole = 2048 * 2048;
  const std::u16string dir = SkinsWith(
      true, false,
      testskin::With(testskin::StandardSkin(), testskin::Pictures(static_cast<int>(fill / whole), fill % whole)));
  TsSkinManager* m = ManagerIn(dir);
  std::vector<TacSkinRefusal> refusals;
  m->OnSkinRefused = [&](rtl::TObject*, const TacSkinRefusal& r) { refusals.push_back(r); };
  const auto loadInLittleMemory = [&] {
    ::malloc_trim(0);
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t cap = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + static_cast<rlim_t>(fill);
    const rlimit limit{cap, cap};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    m->SetSkinName(u"Std");
    const bool told = refusals.size() == 1 && refusals[0].Fault == TacSkinFault::sfOutOfMemory &&
                      Utf8(refusals[0].FileName) == Utf8(dir) + "Std/Options.dat";
    std::fprintf(stderr, "refusals %zu, fault %d, active %d\n", refusals.size(),
                 refusals.empty() ? -1 : static_cast<int>(refusals[0].Fault), m->IsActive() ? 1 : 0);
    std::_Exit(told && !m->IsActive() && !m->Active() ? 0 : 1);
  };
  EXPECT_EXIT(loadInLittleMemory(), ::testing::ExitedWithCode(0), "");
  // With the memory it needs, the skin loads.
  m->SetSkinName(u"Std");
  EXPECT_TRUE(m->IsActive());
  EXPECT_TRUE(refusals.empty());
}

// A damaged skin is not used: the manager switches itself off (the standard look, as without a skin) and tells once
// which file it refused and why; without a handler of its refusals it shows one box of its own.
TEST_F(SkinActivation, DamagedSkinsAreRefusedWholeAndToldOnce) {
  const auto overwrite = [](std::string text) {
    return [text](const std::string& path) { testskin::WriteFile(path, text); };
  };
  std::string random(4000, '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 11);
  const std::string options = testskin::StandardSkin().options;
  // Options just past what a skin's come to: in bytes, and in sections.
  const std::string overlong = options + "[PAD]\r\nVALUE=" + std::string(kMaxOptionsFileSize, 'A') + "\r\n";
  std::string sections = options;
  for (int i = 0; i < kMaxSkinSections; ++i) sections += "[MORE" + std::to_string(i) + "]\r\nCOLOR=1\r\n";
  const Damage cases[] = {
      {"options longer than a skin's", false, "Options.dat", TacSkinFault::sfTooLarge, overwrite(overlong)},
      {"packed options longer than a skin's", true, "", TacSkinFault::sfTooLarge,
       overwrite(testskin::PackEntries({{"Options.dat", overlong}}))},
      {"options of more sections than a skin has", false, "Options.dat", TacSkinFault::sfTooManySections,
       overwrite(sections)},
      {"options cut inside a line", false, "Options.dat", TacSkinFault::sfCutShort, CutTo(0.6)},
      {"options of random bytes", false, "Options.dat", TacSkinFault::sfCutShort, overwrite(random)},
      {"options of random lines", false, "Options.dat", TacSkinFault::sfBadOptions, overwrite(random + "\r\n")},
      {"options of only a byte order mark", false, "Options.dat", TacSkinFault::sfCutShort, overwrite("\xEF\xBB\xBF")},
      {"empty options", false, "Options.dat", TacSkinFault::sfBadOptions, overwrite("")},
      {"packed options ending inside a line", true, "", TacSkinFault::sfCutShort,
       overwrite(testskin::PackEntries({{"Options.dat", options + "[A]\r\nX=1"}}))},
      {"a descriptor that is not numbers", false, "Options.dat", TacSkinFault::sfBadOptions,
       overwrite(options + "[BROKEN]\r\nBORDERSMASK=^00H0^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n")},
      {"master bitmap cut short", false, "MASTER.BMP", TacSkinFault::sfBadImage, CutTo(0.5)},
      {"master bitmap missing", false, "MASTER.BMP", TacSkinFault::sfMissingImage,
       [](const std::string& path) { std::filesystem::remove(path); }},
      {"packed file cut short", true, "", TacSkinFault::sfDamagedPack, CutTo(0.7)},
      {"packed file of random bytes", true, "", TacSkinFault::sfNotPacked, overwrite(random)},
  };
  for (const Damage& c : cases)
    for (bool handled : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (handled ? ", told through the event" : ", told by the manager"));
      auto* form = new CommandForm;
      form->HandleNeeded();
      const Spoilt s = SpoiltSkin(c, handled);
      dialogs_.clear();
      s.manager->SetSkinName(u"Std");
      ExpectRefused(s.manager, form, handled, refused_, c.fault, rtl::Utf8ToString(s.path), u"Std");
      delete form;
    }
}

// A skin file that is no file is refused as a damaged skin is, and at once: a named pipe with no writer does not
// hold the load. Should an open wait all the same, a watcher gives the pipe a writer after a while, so the test ends
// and fails rather than hanging.
TEST_F(SkinActivation, SkinFilesThatAreNoFilesAreRefusedWithoutWaiting) {
  const auto pipe = [](const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  };
  const auto device = [](const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/null", path);
  };
  const Damage cases[] = {
      {"options as a pipe", false, "Options.dat", TacSkinFault::sfUnreadable, pipe},
      {"master bitmap as a pipe", false, "MASTER.BMP", TacSkinFault::sfUnreadable, pipe},
      {"separate image as a pipe", false, "FORMBG.BMP", TacSkinFault::sfUnreadable, pipe},
      {"packed file as a pipe", true, "", TacSkinFault::sfUnreadable, pipe},
      {"options as a device", false, "Options.dat", TacSkinFault::sfUnreadable, device},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    auto* form = new CommandForm;
    form->HandleNeeded();
    const Spoilt s = SpoiltSkin(c);
    std::mutex lock;
    std::condition_variable changed;
    bool done = false, released = false;
    std::thread watcher([&] {
      std::unique_lock held(lock);
      if (changed.wait_for(held, std::chrono::seconds(10), [&] { return done; })) return;
      while (!changed.wait_for(held, std::chrono::milliseconds(50), [&] { return done; })) {
        const int writer = ::open(s.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer), released = true;
      }
    });
    s.manager->SetSkinName(u"Std");
    {
      std::lock_guard held(lock);
      done = true;
    }
    changed.notify_all();
    watcher.join();
    EXPECT_FALSE(released) << "the load waited for the pipe's writer";
    ExpectRefused(s.manager, form, true, refused_, c.fault, rtl::Utf8ToString(s.path), u"Std");
    delete form;
  }
}

// The box telling that a packed file is not a packed skin is shown as a standard dialog in the system's colours,
// even over a skin that was in use: the dialog rule and the colour redirection are off while it is up.
TEST_F(SkinActivation, NotAPackedSkinIsToldInTheStandardLook) {
  const std::u16string dir = SkinsWith(true, false);
  testskin::WriteFile(Utf8(dir) + "Bad.asz", std::string(64, 'x'));
  TsSkinManager* m = ManagerIn(dir);
  m->Options()->SetChangeSysColors(true);
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  ASSERT_TRUE(SysColorsRedirected());
  ASSERT_FALSE(acDialogsUnskinned);
  struct Shown {
    bool dialogRule, unskinned, redirected;
  };
  std::vector<Shown> shown;
  forms::SetMessageDlgHook([&](forms::TForm*, const rtl::String&, forms::TMsgDlgType, forms::TMsgDlgButtons) {
    shown.push_back(
        {m->SkinningRules().Contains(TacSkinningRule::srStdDialogs), acDialogsUnskinned, SysColorsRedirected()});
    return 1;
  });
  m->SetSkinName(u"Bad");
  forms::SetMessageDlgHook([this](forms::TForm*, const rtl::String& Msg, forms::TMsgDlgType, forms::TMsgDlgButtons) {
    dialogs_.push_back(Msg);
    return 1;
  });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].dialogRule);
  EXPECT_TRUE(shown[0].unskinned);
  EXPECT_FALSE(shown[0].redirected);
  EXPECT_TRUE(m->SkinningRules().Contains(TacSkinningRule::srStdDialogs)) << "the rule is back afterwards";
}

// A stored skin whose bytes are not a whole packed skin is refused as such a file is, with no file name, instead of
// loading a skin without sections under its name.
TEST_F(SkinActivation, DamagedStoredSkinsAreRefusedAsPackedFilesAre) {
  const std::string whole = testskin::Pack(testskin::StandardSkin());
  const struct {
    const char* what;
    std::string data;
    TacSkinFault fault;
  } cases[] = {
      {"random bytes", std::string(4000, 'x'), TacSkinFault::sfNotPacked},
      {"cut short", whole.substr(0, whole.size() * 7 / 10), TacSkinFault::sfDamagedPack},
      {"without options", testskin::PackEntries({{"MASTER.BMP", "BM"}}), TacSkinFault::sfNoOptions},
      {"options of another kind", testskin::PackEntries({{"Options.dat", "[X]\r\nA=1\r\n"}}),
       TacSkinFault::sfBadOptions},
  };
  for (const auto& c : cases)
    for (bool handled : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (handled ? ", told through the event" : ", told by the manager"));
      auto* form = new CommandForm;
      form->HandleNeeded();
      TsSkinManager* m = ManagerIn(TempFolder());
      TsStoredSkin* stored = m->InternalSkins()->Add();
      stored->SetName(u"Inside");
      stored->PackedData->WriteBuffer(c.data.data(), static_cast<int>(c.data.size()));
      std::vector<TacSkinRefusal> refusals;
      if (handled) m->OnSkinRefused = [&](rtl::TObject*, const TacSkinRefusal& r) { refusals.push_back(r); };
      dialogs_.clear();
      m->SetSkinName(u"Inside");
      EXPECT_FALSE(m->SkinIsPacked);
      ExpectRefused(m, form, handled, refusals, c.fault, u"", u"Inside");
      delete form;
    }
}

// A picture named in a file kind the skin format has no reader for is left out, as a missing one is, and the skin
// loads with the rest.
TEST_F(SkinActivation, APictureOfAnUnreadKindIsLeftOutAndTheSkinLoads) {
  testskin::Skin more;
  more.options = "[GIFPANEL]\r\nCOLOR=13421772\r\nPATTERN=!ANIM.GIF!1!0!1\r\n";
  more.files = {{"ANIM.GIF", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13)}};
  const testskin::Skin skin = testskin::With(testskin::StandardSkin(), more);
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "folder");
    TsSkinManager* m = ManagerIn(SkinsWith(!packed, packed, skin));
    std::vector<TacSkinRefusal> refusals;
    m->OnSkinRefused = [&](rtl::TObject*, const TacSkinRefusal& r) { refusals.push_back(r); };
    m->SetSkinName(u"Std");
    ASSERT_TRUE(m->IsActive());
    EXPECT_TRUE(refusals.empty());
    const int section = m->GetSkinIndex(u"GIFPANEL");
    ASSERT_GE(section, 0);
    EXPECT_EQ(m->GetTextureIndex(section, u"GIFPANEL", u"PATTERN"), -1);
    const int panel = m->GetTextureIndex(m->GetSkinIndex(u"PANEL"), u"PANEL", u"PATTERN");
    ASSERT_GE(panel, 0) << "the other pictures are there";
    EXPECT_NE(m->ma()[panel].Bmp, nullptr);
  }
}

// A skin may leave out standard sections (the small test skin has a handful): it is taken whole, and a missing
// section reads as absent unless it has a fallback.
TEST_F(SkinActivation, ASkinWithoutStandardSectionsIsTakenAndTheyReadAbsent) {
  const std::u16string dir = SkinsWith(true, false);
  TsSkinManager* m = ManagerIn(dir);
  std::vector<TacSkinRefusal> refusals;
  m->OnSkinRefused = [&](rtl::TObject*, const TacSkinRefusal& r) { refusals.push_back(r); };
  m->SetSkinName(u"Std");
  EXPECT_TRUE(m->IsActive());
  EXPECT_TRUE(refusals.empty());
  const auto section = [&](TacSection s) { return m->SkinCommonInfo.Sections[static_cast<size_t>(s)]; };
  EXPECT_GE(section(TacSection::ssButton), 0);
  for (TacSection absent :
       {TacSection::ssGauge, TacSection::ssStatusBar, TacSection::ssComboBox, TacSection::ssMenuLine})
    EXPECT_EQ(section(absent), -1) << Utf8(SectionNames[static_cast<size_t>(absent)]);
  EXPECT_EQ(section(TacSection::ssColHeaderR), section(TacSection::ssButton));
}

// The skin's files are read again on a colour change: damaged since the skin was taken, they are refused as at the
// first load.
TEST_F(SkinActivation, ASkinDamagedAfterItWasTakenIsRefusedOnAColourChange) {
  const std::u16string dir = SkinsWith(true, false);
  TsSkinManager* m = ManagerIn(dir);
  std::vector<TacSkinRefusal> refusals;
  m->OnSkinRefused = [&](rtl::TObject*, const TacSkinRefusal& r) { refusals.push_back(r); };
  m->SetSkinName(u"Std");
  ASSERT_TRUE(m->IsActive());
  testskin::WriteFile(Utf8(dir) + "Std/Options.dat", "[GLOBALINFO]\r\nMASTERBITMAP=MASTER.BMP\r\n[A]\r\nX=^00H0");
  m->SetHueOffset(60);
  EXPECT_FALSE(m->IsActive());
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].Fault, TacSkinFault::sfCutShort);
}
