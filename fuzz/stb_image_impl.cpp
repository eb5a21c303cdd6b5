// The stb image decoder compiled from the packaged header into the picture target, so that its
// code is instrumented for coverage (the packaged library is not); the engine's calls resolve to
// this copy of the same source.
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
