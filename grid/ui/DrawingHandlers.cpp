/*
 * Keeps one count of the drawing handlers running on the GUI thread. Each DrawingHandlerScope adds
 * one for its life when its event is a paint, erase, size or update event, and
 * InsideDrawingHandler reads that count.
 */
#include "grid/ui/DrawingHandlers.h"

#include <wx/event.h>
#include <wx/stc/stc.h>

namespace qv::ui {

namespace {

int g_depth = 0; // GUI thread only

bool IsDrawingEvent(wxEventType type) {
    return type == wxEVT_PAINT || type == wxEVT_ERASE_BACKGROUND || type == wxEVT_SIZE ||
           type == wxEVT_UPDATE_UI || type == wxEVT_STC_UPDATEUI || type == wxEVT_STC_PAINTED;
}

} // namespace

bool InsideDrawingHandler() {
    return g_depth > 0;
}

DrawingHandlerScope::DrawingHandlerScope(const wxEvent& event)
    : m_counted(IsDrawingEvent(event.GetEventType())) {
    if (m_counted)
        ++g_depth;
}

DrawingHandlerScope::~DrawingHandlerScope() {
    if (m_counted)
        --g_depth;
}

} // namespace qv::ui
