#pragma once
// Dialogs of the class library. Message dialogs: CreateMessageDialog builds the platform's layout (icon, text, a
// row of buttons centred under them) as a form whose components come in that order: the kind's icon (a picture of
// its own named "Image", none for mtCustom), the text ("Message") and the buttons. MessageDlg shows it modally and
// returns the pressed button's modal result; ShowMessage is MessageDlg with the program's title and an OK button;
// tests answer them through SetMessageDlgHook. File dialogs: TOpenDialog and TSaveDialog are the program's own modal
// forms (the folder, a list of its sub-folders and of the files matching the chosen filter, a file-name edit, a
// filter chooser, OK and Cancel), driven by the mouse and the keys like any form. The file chosen is the name in
// the edit, in the folder shown; with ofOverwritePrompt (a save dialog's default) it asks before it names an
// existing file.
#include <functional>

#include "platform/forms/forms.h"

namespace forms {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// Deliberate: there is no kind for a close button ("&Close"): nothing in the program asks a message dialog for one.
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
const TMsgDlgButtons mbYesNoCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
const TMsgDlgButtons mbYesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
const TMsgDlgButtons mbOKCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
const TMsgDlgButtons mbAbortRetryIgnore{TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore};

// The caption of a button ("&Yes", "OK", ...) and of a dialog kind ("Warning", ...; mtCustom: the title).
String MsgDlgButtonCaption(TMsgDlgBtn Button);
TModalResult MsgDlgButtonResult(TMsgDlgBtn Button);
String MsgDlgCaption(TMsgDlgType DlgType);

// The dialog, not yet shown; the caller frees it. Its buttons are named after their kind ("Yes", "Cancel"...).
TForm* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
void ShowMessage(const String& Msg);

// Test hook: sees every dialog MessageDlg is about to show; a non-zero answer is returned at once (the dialog is
// not shown), 0 shows it. nullptr removes the hook.
using TMessageDlgHook =
    std::function<int(TForm* Dialog, const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)>;
void SetMessageDlgHook(TMessageDlgHook Hook);

enum class TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

// True when a file name matches one of the ";"-separated patterns ("*.txt;*.log"); * and ? as usual, letters
// compared case-insensitively.
bool MatchesMask(const String& FileName, const String& Masks);

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  // Shows the dialog modally; true when a file was chosen (FileName, Files and FilterIndex are set then).
  virtual bool Execute();

  const String& FileName() const { return file_name_; }
  void SetFileName(const String& Value) { file_name_ = Value; }
  rtl::TStrings* Files() const { return files_; }
  // "Description|patterns|Description|patterns..."
  const String& Filter() const { return filter_; }
  void SetFilter(const String& Value) { filter_ = Value; }
  int FilterIndex() const { return filter_index_; }  // 1-based
  void SetFilterIndex(int Value) { filter_index_ = Value; }
  const String& InitialDir() const { return initial_dir_; }
  void SetInitialDir(const String& Value) { initial_dir_ = Value; }
  // Added (without the dot) to a typed name that has no extension.
  const String& DefaultExt() const { return default_ext_; }
  void SetDefaultExt(const String& Value) { default_ext_ = Value; }
  const String& Title() const { return title_; }
  void SetTitle(const String& Value) { title_ = Value; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions Value) { options_ = Value; }

  TNotifyEvent OnShow, OnClose;
  // The dialog form while Execute runs (tests and OnShow handlers may look at it), else nullptr.
  TForm* Dialog() const { return dialog_; }

 protected:
  virtual bool IsSave() const { return false; }

 private:
  friend class FileDialogForm;
  String file_name_;
  rtl::TStringList* files_;
  String filter_;
  int filter_index_ = 1;
  String initial_dir_;
  String default_ext_;
  String title_;
  TOpenOptions options_{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
  TForm* dialog_ = nullptr;
};

// Asks before it names an existing file unless the program takes ofOverwritePrompt out of its options: a save
// never replaces a file by a single key.
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner);

 protected:
  bool IsSave() const override { return true; }
};

}  // namespace forms
