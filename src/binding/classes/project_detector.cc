// The JavaScript class `ProjectDetector`.
#include "project_detector/project_detector.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"

namespace tessaly::project_detector {
namespace {

namespace b = tessaly::binding;

// Exposes the project detector to JavaScript through a factory and a workspace folder getter, both
// bound straight to the native functions without wrappers.
const b::ClassDefinition<ProjectDetector> kDefinition{
    b::static_method<&ProjectDetector::create>("create"),
    b::method<&ProjectDetector::get_workspace_folder>("getWorkspaceFolder"),
};

}  // namespace
}  // namespace tessaly::project_detector
