/*
 * Runs a task, first giving a stylesheet task this engine's XSLT engine, which may be null.
 */
#include "cli/LTaskEngine.h"

#include "engine/tasks/LTaskElement.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"

bool LTaskEngine::RunTask(LTaskElement* task) {
    if (!task)
        return false;
    if (task->GetType() == kTaskTransformXSL)
        static_cast<LTaskElementXSLTransformation*>(task)->m_engine = m_xslEngine;
    return task->Run();
}
