#include "console/Ob_Fr.h"

#include <array>

#include "console/Okna.h"
#include "console/Peremennie.h"
#include "console/Upravlenie_Spiskom.h"

namespace console {

forms::TColor tsvetSostoyaniya(int sostoyanie) {
  static constexpr std::array<forms::TColor, 5> tsveta = {forms::clWhite, forms::clRed, forms::clSilver, forms::clLime,
                                                          forms::clFuchsia};
  return sostoyanie >= 0 && sostoyanie < 5 ? tsveta[sostoyanie] : forms::clWhite;
}

TFrame2::TFrame2(rtl::TComponent* AOwner) : forms::TFrame(AOwner) {
  SetBounds(0, 0, 314, 340);
  SetTabStop(false);  // Tab goes to the grid: the frame itself shows no focus
  sPanel1 = rtl::CreateObject<skin::TsPanel>(this);
  sPanel1->SetParent(this);
  sPanel1->SetAlign(forms::TAlign::alTop);
  sPanel1->SetHeight(24);
  sPanel1->Font()->SetName(u"Times New Roman");
  sPanel1->Font()->SetHeight(-16);
  sPanel1->Font()->SetStyle({forms::TFontStyle::fsBold});
  sPanel1->OnDblClick = [this](rtl::TObject* s) { sPanel1DblClick(s); };

  StringGrid1 = new forms::TStringGrid(this);
  StringGrid1->SetParent(this);
  StringGrid1->SetAlign(forms::TAlign::alClient);
  StringGrid1->SetColCount(2);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(0);
  StringGrid1->SetRowCount(100);
  StringGrid1->SetDefaultColWidth(145);
  StringGrid1->SetDefaultRowHeight(24);
  // The rows' texts ("Состояние охраны", "Двигатель работает") must fit the 145-pixel columns, which the main
  // window's 15-pixel Verdana cannot do (some 190 pixels for the longest states): the grid keeps 8 points.
  StringGrid1->SetParentFont(false);
  StringGrid1->Font()->SetName(u"Verdana");
  StringGrid1->Font()->SetHeight(-11);
  StringGrid1->Font()->SetCharset(win::RUSSIAN_CHARSET);
  StringGrid1->SetOptions(
      {forms::TGridOption::goVertLine, forms::TGridOption::goHorzLine, forms::TGridOption::goColSizing});
  StringGrid1->OnDrawCell = [this](rtl::TObject* s, int c, int r, const forms::TRect& rect, forms::TGridDrawState st) {
    StringGrid1DrawCell(s, c, r, rect, st);
  };
  // The grid's own style leaves out click events; the tile needs its double-click.
  auto style = StringGrid1->ControlStyle();
  style.Include(forms::TControlStyleFlag::csClickEvents);
  StringGrid1->SetControlStyle(style);
  StringGrid1->OnDblClick = [this](rtl::TObject* s) { StringGrid1DblClick(s); };
  enter_kak_dvoinoi_shchelchok(StringGrid1);
}

int TFrame2::ZapolnitStroki() {
  const rtl::Integer index = StringGrid1->Tag();
  // A tile outlives its device only when the device list changed without a rebuild; it then shows nothing.
  if (index < 0 || index >= spisok_ustroistv.Count()) {
    spisok_plitki.Clear();
  } else {
    zapolnit_plitku(index);
  }
  const int k = spisok_plitki.Count();
  const int rows = k == 0 ? 2 : k;
  if (StringGrid1->RowCount() != rows) StringGrid1->SetRowCount(rows);
  return k;
}

void TFrame2::StringGrid1DrawCell(rtl::TObject*, int ACol, int ARow, const forms::TRect& Rect, forms::TGridDrawState) {
  if (ARow >= ZapolnitStroki()) return;
  const Pr_par& row = stroka_plitki(ARow);
  forms::TCanvas* c = StringGrid1->Canvas();
  c->Font()->SetColor(forms::clBlack);
  if (ACol == 0) {
    c->Brush()->SetColor(forms::clWhite);
    c->Rectangle(Rect);
    c->TextOut(Rect.left + 3, Rect.top + 4, row.nazvanie);
  } else {
    c->Brush()->SetColor(tsvetSostoyaniya(row.avaria));
    c->Rectangle(Rect);
    c->TextOut(Rect.left + 3, Rect.top + 3, row.data.str());
  }
}

void TFrame2::StringGrid1DblClick(rtl::TObject* Sender) {
  vybrannoe_ustroistvo = static_cast<rtl::Integer>(static_cast<rtl::TComponent*>(Sender)->Tag());
  if (OnOpen) OnOpen();
}

}  // namespace console
