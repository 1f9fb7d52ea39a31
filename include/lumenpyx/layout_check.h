/* LUMENPYX_LAYOUT_CHECK(condition, text): a check at compile time, where the language has one
 * (C++11, C11), of the sizes and positions that the public headers promise; nothing in older C.
 * Used by lumenpyx/tester.h and lumenpyx/quill_client.h.
 */
#ifndef LUMENPYX_LAYOUT_CHECK_H
#define LUMENPYX_LAYOUT_CHECK_H

#if defined(__cplusplus)
#define LUMENPYX_LAYOUT_CHECK(condition, text) static_assert(condition, text);
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define LUMENPYX_LAYOUT_CHECK(condition, text) _Static_assert(condition, text);
#else
#define LUMENPYX_LAYOUT_CHECK(condition, text)
#endif

#endif /* LUMENPYX_LAYOUT_CHECK_H */
