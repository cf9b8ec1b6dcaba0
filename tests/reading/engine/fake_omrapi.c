/* Stand-in external mark reader for the tests: answers the line argument, so
   a test chooses the answer; a selector other than 1 answers -100. */
#include <stdint.h>

int32_t omrapi_read_single(int32_t selector, int32_t mark, int32_t line, int32_t count, int32_t step) {
  (void)mark; (void)count; (void)step;
  return selector == 1 ? line : -100;
}

int32_t omrapi_read_mask(int32_t selector, int32_t mark, int32_t line, int32_t count, int32_t step) {
  (void)mark; (void)count; (void)step;
  return selector == 1 ? line : -100;
}
