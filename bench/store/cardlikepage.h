#pragma once
// A page like a scanned card for the storing harnesses: white with dark marks
// in a grid, 850 x 1169 (a 100-dpi card).
#include "reading/engine/state.h"

inline PageImage CardLikePage() {
  PageImage page(850, 1169);
  const PageView v = page.view();
  for (int y = 40; y < 1150; y += 24)
    for (int x = 20; x < 830; x += 20)
      if ((x * 7 + y * 3) % 11 == 0)
        for (int dy = 0; dy < 10; ++dy)
          for (int dx = 0; dx < 8; ++dx) v.setPixel(x + dx, y + dy, {20, 20, 20});
  return page;
}
