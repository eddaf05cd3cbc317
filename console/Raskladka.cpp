#include "console/Raskladka.h"

#include <algorithm>

#include "platform/forms/forms.h"

namespace console {

void Raskladka::polosa() { polosy_.push_back({INT_MAX, INT_MAX, INT_MIN, INT_MIN}); }

void Raskladka::blok() {
  bloki_.push_back({static_cast<int>(polosy_.size()) - 1, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, 0});
}

void Raskladka::element(forms::TControl* c, int naimenshaya, GruppaFn gruppa) {
  const forms::TRect d = c->BoundsRect();
  elementy_.push_back({c, d, naimenshaya, std::move(gruppa), static_cast<int>(bloki_.size()) - 1});
  const auto obedinit = [](forms::TRect& u, const forms::TRect& d) {
    u = {std::min(u.left, d.left), std::min(u.top, d.top), std::max(u.right, d.right), std::max(u.bottom, d.bottom)};
  };
  Blok& b = bloki_.back();
  obedinit(b.d, d);
  obedinit(polosy_[static_cast<std::size_t>(b.polosa)], d);
  // A block gives way down to what its widest element cannot give.
  const int pravo = d.left + (naimenshaya ? naimenshaya : d.right - d.left);
  b.naimenshaya = std::max(b.naimenshaya, pravo);
}

std::vector<forms::TRect> Raskladka::mesta(int shirina, int ppi, int* vysota) const {
  const forms::TDesignScale px{ppi};
  static const PomestitFn nikuda = [](forms::TControl*, const forms::TRect&) {};
  std::vector<forms::TRect> out(elementy_.size());
  std::vector<int> rost(elementy_.size());  // how much taller than designed each element is
  int niz = 0, sdvigPolosy = 0;
  std::size_t e = 0;
  for (std::size_t p = 0; p < polosy_.size(); ++p) {
    const forms::TRect& polosa = polosy_[p];
    const std::size_t nachalo = e;  // the band's first element
    int sdvigRyada = sdvigPolosy, nizRyada = px(polosa.top) + sdvigPolosy, x = 0;
    bool perenos = false;
    const Blok* pered = nullptr;
    forms::TRect mestoPered{}, poslednii{};  // where the block before went, and its last element
    for (const Blok& b : bloki_) {
      if (b.polosa != static_cast<int>(p)) continue;
      const int w = px(b.d.right - b.d.left), naimenshaya = px(b.naimenshaya - b.d.left);
      int bx = pered ? x + px(b.d.left - pered->d.right) : px(b.d.left);
      // The block's elements, and whether they stand in one column, each under the one before it: such a block
      // may also stand as a row of them, side by side, where it wraps.
      std::size_t konec = e;
      bool stolbec = true;
      while (konec < elementy_.size() && &bloki_[static_cast<std::size_t>(elementy_[konec].blok)] == &b) {
        if (konec > e)
          stolbec = stolbec && elementy_[konec].d.left == elementy_[e].d.left &&
                    elementy_[konec].d.top >= elementy_[konec - 1].d.bottom;
        ++konec;
      }
      const auto shirinaV = [&](std::size_t j) { return px(elementy_[j].d.right - elementy_[j].d.left); };
      const auto vysotaV = [&](std::size_t j) {
        return elementy_[j].gruppa ? elementy_[j].gruppa(shirinaV(j), ppi, nikuda)
                                   : px(elementy_[j].d.bottom - elementy_[j].d.top);
      };
      bool ryadom = false;
      int verhRyada = 0;
      if (pered && (perenos || bx + naimenshaya > shirina)) {
        // Past the right edge (or after a block that was): as high as there is room for it, then as far left,
        // under whatever of the band it would reach across; never above the block before it, and beside it only
        // right of its last element, so the order reading across then down stays the design's. At the page's
        // margin under all of the band there is always room.
        const auto mesto = [&](int vShirinu, bool szhimaetsya) {
          int luchshiiX = 0, luchshiiY = INT_MAX;
          const auto poprobovat = [&](int cx) {
            const int cw = szhimaetsya ? std::clamp(shirina - cx, naimenshaya, vShirinu) : vShirinu;
            if (cx + cw > shirina && (cx != px(kraj_) || !szhimaetsya)) return;
            int cy = std::max(mestoPered.top, px(polosa.top) + sdvigPolosy);
            for (std::size_t j = nachalo; j < e; ++j)
              if (out[j].left < cx + cw && cx < out[j].right) cy = std::max(cy, out[j].bottom + px(zazor_));
            if (cx < poslednii.right) cy = std::max(cy, mestoPered.bottom + px(zazor_));
            if (cy < luchshiiY || (cy == luchshiiY && cx < luchshiiX)) luchshiiX = cx, luchshiiY = cy;
          };
          poprobovat(px(kraj_));
          poprobovat(bx);
          for (std::size_t j = nachalo; j < e; ++j) poprobovat(out[j].right + px(zazor_));
          return std::pair{luchshiiX, luchshiiY};
        };
        const auto [x1, y1] = mesto(w, true);
        bx = x1;
        sdvigRyada = y1 - px(b.d.top);
        // A column of groups stands as a row of them where that ends higher up: on a page wide but short.
        if (stolbec && konec - e > 1) {
          int shirinaRyada = -px(zazor_), vysotaRyada = 0;
          for (std::size_t j = e; j < konec; ++j)
            shirinaRyada += shirinaV(j) + px(zazor_), vysotaRyada = std::max(vysotaRyada, vysotaV(j));
          const auto [x2, y2] = mesto(shirinaRyada, false);
          if (y2 != INT_MAX && y2 + vysotaRyada < y1 + px(b.d.bottom - b.d.top)) {
            ryadom = true;
            bx = x2;
            verhRyada = y2;
          }
        }
        perenos = true;
      }
      const int bw = std::clamp(shirina - bx, naimenshaya, w), dx = bx - px(b.d.left);
      const std::size_t pervyi = e;
      for (int vRyadu = bx; e < konec; ++e) {
        const Element& el = elementy_[e];
        if (ryadom) {
          const int ew = shirinaV(e), eh = vysotaV(e);
          if (el.gruppa) rost[e] = eh - px(el.d.bottom - el.d.top);
          out[e] = {vRyadu, verhRyada, vRyadu + ew, verhRyada + eh};
          nizRyada = std::max(nizRyada, verhRyada + eh);
          vRyadu += ew + px(zazor_);
          continue;
        }
        // Under the elements above it, by as much as they grew.
        int sdvig = 0;
        for (std::size_t j = pervyi; j < e; ++j)
          if (elementy_[j].d.bottom <= el.d.top)
            sdvig = std::max(sdvig, out[j].top - px(elementy_[j].d.top) - sdvigRyada + rost[j]);
        const int ex = px(el.d.left) + dx, ey = px(el.d.top) + sdvigRyada + sdvig;
        int ew = px(el.d.right - el.d.left), eh = px(el.d.bottom - el.d.top);
        if (el.gruppa) {
          ew = std::max(std::min(ew, bx + bw - ex), px(el.naimenshaya));
          const int h = el.gruppa(ew, ppi, nikuda);
          rost[e] = h - eh;
          eh = h;
        }
        out[e] = {ex, ey, ex + ew, ey + eh};
        nizRyada = std::max(nizRyada, ey + eh);
      }
      mestoPered = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
      for (std::size_t j = pervyi; j < e; ++j)
        mestoPered = {std::min(mestoPered.left, out[j].left), std::min(mestoPered.top, out[j].top),
                      std::max(mestoPered.right, out[j].right), std::max(mestoPered.bottom, out[j].bottom)};
      if (e > pervyi) poslednii = out[e - 1];
      x = ryadom ? mestoPered.right : bx + bw;
      pered = &b;
    }
    niz = std::max(niz, nizRyada);
    // The next band keeps its design's gap under this one; under a band whose blocks wrapped, which no longer
    // leaves it the room beside them it may have had, it starts under all of it.
    sdvigPolosy = nizRyada - px(polosa.bottom);
    if (perenos && p + 1 < polosy_.size()) sdvigPolosy = nizRyada + px(zazor_) - px(polosy_[p + 1].top);
  }
  if (vysota) *vysota = niz;
  return out;
}

int shirinaStranicy(forms::TWinControl* stranica, const forms::TRect& r, const std::function<int(int)>& vysota) {
  auto* prokrutka = dynamic_cast<forms::TScrollingWinControl*>(stranica);
  if (prokrutka && prokrutka->VertScrollBar()->IsScrollBarVisible()) {
    const int bez = r.right - r.left + win::GetSystemMetrics(win::SM_CXVSCROLL);
    if (vysota(bez) <= std::min<int>(r.bottom - r.top, stranica->ClientHeight())) return bez;
  }
  return r.right - r.left;
}

void Raskladka::naznachit(forms::TWinControl* stranica) {
  for (const Element& el : elementy_) {
    el.c->SetAlign(forms::TAlign::alCustom);
    auto* gruppa = dynamic_cast<forms::TWinControl*>(el.c);
    if (!el.gruppa || !gruppa) continue;
    for (int i = 0; i < gruppa->ControlCount(); ++i) gruppa->Controls(i)->SetAlign(forms::TAlign::alCustom);
    gruppa->OnAlignPosition = [fn = el.gruppa](forms::TWinControl* g, forms::TControl* c, int& l, int& t, int& w,
                                               int& h, forms::TRect&) {
      fn(g->Width(), g->CurrentPPI(), [&](forms::TControl* k, const forms::TRect& m) {
        if (k != c) return;
        l = m.left, t = m.top;
        if (m.right > m.left) w = m.right - m.left, h = m.bottom - m.top;
      });
    };
  }
  stranica->OnAlignPosition = [this](forms::TWinControl* p, forms::TControl* c, int& l, int& t, int& w, int& h,
                                     forms::TRect& r) {
    const auto el = std::find_if(elementy_.begin(), elementy_.end(), [c](const Element& e) { return e.c == c; });
    if (el == elementy_.end()) return;
    const int ppi = p->CurrentPPI(), shirina = shirinaStranicy(p, r, [&](int w) {
                                       int v = 0;
                                       mesta(w, ppi, &v);
                                       return v;
                                     });
    const forms::TRect m = mesta(shirina, ppi, nullptr)[static_cast<std::size_t>(el - elementy_.begin())];
    l = m.left, t = m.top;
    if (el->gruppa) w = m.right - m.left, h = m.bottom - m.top;
  };
}

}  // namespace console
