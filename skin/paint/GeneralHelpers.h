#pragma once
// Small helpers used all over the skin library: system version and metrics, display-scale arithmetic, hex and
// word-oriented text, ini-style text in string lists, integer and rectangle arithmetic, waits, published
// properties by name and file-system tests. InitGeneralHelpers binds the optional system entry points; the
// library's start-up calls it once and DoneGeneralHelpers at shutdown.
#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace skin {

using forms::TBitmap;
using forms::TPoint;
using forms::TRect;
using forms::TSize;
using rtl::AnsiString;
using rtl::String;

class TacPadding;  // padding property of edits and page controls (library constants unit)

void InitGeneralHelpers();
void DoneGeneralHelpers();

// ---- Versions, metrics and system state --------------------------------------------------------------------------
bool IsWinXPOrLater();
bool IsWin81OrLater();
bool SystemParametersForPPI(win::UINT Action, win::UINT Param, void* Data, int PPI);
int GetCaptionFontHeight(int PPI);      // at most -11; 0 when the metrics cannot be read
win::HFONT CreateCaptionFont(int PPI);  // owned by the caller; 0 on failure
bool IsMinAnimateOn();
bool SetMinAnimate(bool On);  // for this session only
bool RunningUnderWow64();
bool IsDebuggerAttached();  // true when the system cannot tell
extern bool GlowsDisabled;  // no text glow (a 32-bit process without composition); set by InitGeneralHelpers

// Desktop composition as form skinning reports it. Form skinning registers its own query; until then the
// platform is asked once and the answer kept.
using TCompositionQuery = bool (*)();
extern TCompositionQuery CompositionQuery;
bool CompositionEnabled();

// ---- Display scale (steps 0..3 = 100, 125, 150, 200 %) -----------------------------------------------------------
int ScaleByStep(int Value, int Step);
int ScaleToPPI(int Value, int PPI);
// The density step a screen of PPI is drawn at: up to 110 the first, 111-134 the second, 135-170 the third, above that
// the last. The bounds lean to the lower step: 109 and 110 PPI, nearer 120 than 96, still take the first.
int ScaleStepOfPPI(int PPI);
TRect ScalePaddingRect(TacPadding* Padding, int PPI);

// ---- Text --------------------------------------------------------------------------------------------------------
using TSysCharSet = std::bitset<256>;
TSysCharSet MakeCharSet(const char* Chars);

std::int64_t HexTextToInt64(const AnsiString& Text);  // "1FH" -> 31; any bad character -> 0
bool IsDelimiterChar(char16_t Ch, const TSysCharSet& Delims);
// Words are maximal runs of non-delimiters, counted from 1; positions are 1-based, 0 when there is no word N.
int FindWordStart(int N, const String& Text, const TSysCharSet& Delims);
int FindWordStartAnsi(int N, const AnsiString& Text, const TSysCharSet& Delims);
String GetNthWord(int N, const String& Text, const TSysCharSet& Delims);
AnsiString GetNthWordAnsi(int N, const AnsiString& Text, const TSysCharSet& Delims);
int CountWords(const String& Text, const TSysCharSet& Delims);
int CountWordsAnsi(const AnsiString& Text, const TSysCharSet& Delims);
// All the words at once, in order (word N is element N - 1): for a caller that asks for many of them.
std::vector<AnsiString> SplitWordsAnsi(const AnsiString& Text, const TSysCharSet& Delims);
String RemoveChar(const String& Text, char16_t Ch);
// Appends Text with every Old replaced by New to Result (which is not cleared first).
void ReplaceSubstr(const String& Text, const String& Old, const String& New, String& Result);
AnsiString PadLeftAnsi(char Ch, const AnsiString& Text, int Len);
void FillWithChar(String& Text, int Count, char16_t Ch);
void FillWithCharAnsi(AnsiString& Text, int Count, char Ch);
inline String ChooseStr(bool Condition, const String& A, const String& B) { return Condition ? A : B; }

// ---- Ini-style text: Sections holds section names with a TStringList of lines each as its object -----------------
void SplitIniSections(rtl::TStringList* Lines, rtl::TStringList* Sections);
String ReadSectionString(rtl::TStringList* Sections, const String& Section, const String& Name, const String& Default);
int ReadSectionInteger(rtl::TStringList* Sections, const String& Section, const String& Name, int Default);

// ---- Integers, messages, choices ---------------------------------------------------------------------------------
inline int ChooseInt(bool Condition, int A, int B) { return Condition ? A : B; }
bool IntBetween(int Value, int Min, int Max, bool AllowReversed);
inline int IntMax(int A, int B) { return A > B ? A : B; }
inline int IntMin(int A, int B) { return A < B ? A : B; }
inline int IntClamp(int Value, int Min, int Max) { return Value < Min ? Min : (Value > Max ? Max : Value); }
inline void IntSwap(int& A, int& B) {
  int t = A;
  A = B;
  B = t;
}
inline bool IndexInRange(int Index, int High, int Low) { return Low <= Index && Index < High; }
forms::TMessage MakeWndMessage(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam, win::LRESULT Result);
void InitBlendFunction(win::BLENDFUNCTION& BF, std::uint8_t Alpha);

// ---- Rectangles, points, sizes -------------------------------------------------------------------------------------
int RectWidth(const TRect& R, bool ClampNegative = false);
int RectHeight(const TRect& R, bool ClampNegative = false);
// Width and Height become Right and Bottom as given (a rectangle of that size when Left = Top = 0).
TRect RectOfWidthHeight(int Width, int Height, int Left = 0, int Top = 0);
TRect RectOfBitmap(TBitmap* Bmp);
TRect RectOfControl(forms::TControl* Control);
TRect RectOfSize(const TSize& Size);
TSize SizeOfBitmap(TBitmap* Bmp);
TSize SizeOfRect(const TRect& R);
TPoint MakePoint(int X, int Y);
TSize MakeSize(int cx, int cy);
TPoint PosOfControl(forms::TControl* Control);
TRect ShiftRect(const TRect& R, int D);
TRect MovedRect(const TRect& R, int DX, int DY);
TRect& ShrinkRectBy(TRect& R, const TRect& Margins);
TRect RectsIntersection(const TRect& A, const TRect& B);  // not normalised when empty
TRect RectsUnion(const TRect& A, const TRect& B);
bool IsRectVisible(const TRect& Area, const TRect& R);
// Area's Right and Bottom count as inside.
bool IsRectInArea(const TRect& Area, const TRect& R, bool Entirely);
TRect RotateRect90(const TRect& R, bool Transpose, int Extent);
void MirrorRect(TRect& R, int Width, int Height, bool Horizontal);
void MirrorRectIn(TRect& R, const TRect& Bounds, bool Horizontal);

// ---- Waits ---------------------------------------------------------------------------------------------------------
void DelayWithMessages(int Ms);                                   // keeps the message loop running
void WaitUntilTick(std::uint32_t Start, std::uint32_t Interval);  // tick counts of GetTickCount

// ---- Published properties by name -------------------------------------------------------------------------------
bool HasPublishedProp(rtl::TObject* Obj, const String& Name);
rtl::TObject* GetObjectPropByName(rtl::TObject* Obj, const String& Name);
std::int64_t GetOrdPropByName(rtl::TObject* Obj, const String& Name);  // -1 without the property
void SetOrdPropByName(rtl::TObject* Obj, const String& Name, std::int64_t Value);
bool SetPropContains(rtl::TObject* Obj, const String& Name, const String& Element);
// Includes or excludes a set element by name; always returns false.
bool ChangeSetProp(rtl::TObject* Obj, const String& Name, const String& Element, bool Include);

// ---- Files -----------------------------------------------------------------------------------------------------------
String NormalizeDirPath(const String& Path);
bool DirectoryExistsEx(const String& Path, bool FollowLink);
bool DirectoryExistsQuiet(const String& Path);
int FileSearchFirst(const String& Path, int Attr, rtl::TSearchRec& F);
int FileSearchNext(rtl::TSearchRec& F);
void FileSearchClose(rtl::TSearchRec& F);
String GetAppDirectory();
forms::TIcon* GetShellIcon(const String& FileName, win::UINT Flags);  // nil without a shell icon
void LoadShellFileInfoProc();

}  // namespace skin
