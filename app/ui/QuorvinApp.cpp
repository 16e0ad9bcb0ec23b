// QuorvinApp: the desktop program.
#include "app/ui/QuorvinAppApp.h"

wxIMPLEMENT_APP(QuorvinAppApp);
