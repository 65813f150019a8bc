#pragma once

// Code that runs once (loading the data, drawing the art's meshes, answering
// the page's snapshot) rather than in every frame. The browser build compiles
// the functions defined between THRONG_BUILT_FOR_SIZE_BEGIN and
// THRONG_BUILT_FOR_SIZE_END for size, as -Oz would, while the rest stays at
// -O3: that is about a tenth of the download at no cost to a frame. Only the
// functions written there are marked; the inline and template functions
// they call from headers keep the speed they are built with elsewhere (a
// whole file at -Oz would hand the frame its smaller copies of those).
// Elsewhere both are empty.

#if defined(__EMSCRIPTEN__)
#define THRONG_BUILT_FOR_SIZE_BEGIN _Pragma("clang attribute push (__attribute__((minsize)), apply_to = function)")
#define THRONG_BUILT_FOR_SIZE_END _Pragma("clang attribute pop")
#else
#define THRONG_BUILT_FOR_SIZE_BEGIN
#define THRONG_BUILT_FOR_SIZE_END
#endif
