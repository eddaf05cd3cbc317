#include "devices/Stolbcy.h"

#include <algorithm>

#include "console/Raskladka.h"
#include "platform/forms/forms.h"

namespace devices {

void Stolbcy::blok(const std::vector<forms::TControl*>& controls, int niz) {
  const int b = static_cast<int>(verkh_.size());
  int verkh = niz;
  for (forms::TControl* c : controls) {
    mesta_.push_back({c, c->Left(), c->Top(), b});
    verkh = std::min(verkh, c->Top());
  }
  verkh_.push_back(verkh);
  niz_.push_back(niz);
}

int Stolbcy::stolbcov(int shirina, int ppi) const {
  const forms::TDesignScale px{ppi};
  return std::max(1, (shirina - 2 * px(levo_) + px(zazor_)) / (px(shirina_) + px(zazor_)));
}

std::vector<int> Stolbcy::nachala(int n) const {
  const int blokov = static_cast<int>(verkh_.size());
  // The blocks from the first, each column taking them while it is no taller than `vysota`.
  const auto razdelit = [&](int vysota) {
    std::vector<int> s{0};
    for (int b = 1; b < blokov; ++b)
      if (niz_[b] - verkh_[s.back()] > vysota) s.push_back(b);
    return s;
  };
  if (blokov == 0) return {0};
  // The least height of the tallest column that n columns reach.
  int nizhe = 0, vyshe = niz_.back() - verkh_.front();
  while (nizhe < vyshe) {
    const int vysota = (nizhe + vyshe) / 2;
    if (static_cast<int>(razdelit(vysota).size()) <= n)
      vyshe = vysota;
    else
      nizhe = vysota + 1;
  }
  return razdelit(vyshe);
}

int Stolbcy::vysota(const std::vector<int>& s) const {
  int v = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    const int posle = k + 1 < s.size() ? s[k + 1] : static_cast<int>(niz_.size());
    v = std::max(v, niz_[posle - 1] - verkh_[s[k]]);
  }
  return verkh_.front() + v;
}

void Stolbcy::polozhenie(forms::TControl* c, forms::TWinControl* stranica, const forms::TRect& r, int& l,
                         int& t) const {
  const auto m = std::find_if(mesta_.begin(), mesta_.end(), [c](const Mesto& m) { return m.c == c; });
  if (m == mesta_.end()) return;
  const int ppi = stranica->CurrentPPI();
  const forms::TDesignScale px{ppi};
  const std::vector<int> s = nachala(stolbcov(
      console::shirinaStranicy(stranica, r, [&](int w) { return px(vysota(nachala(stolbcov(w, ppi)))); }), ppi));
  const int k = static_cast<int>(std::upper_bound(s.begin(), s.end(), m->blok) - s.begin()) - 1;
  l = px(m->x + k * (shirina_ + zazor_));
  t = px(m->y - verkh_[s[k]] + verkh_.front());
}

}  // namespace devices
