// The off-screen drawing context of the program's own controls: a paint handler draws into it
// and the finished picture reaches the window at once, so that repainting does not flicker (the
// toolkit buffers natively where it can).
#pragma once

#include <wx/dcbuffer.h>

using LMemDC = wxAutoBufferedPaintDC;
