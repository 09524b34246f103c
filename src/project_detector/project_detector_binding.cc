// The JavaScript class `ProjectDetector`.
#include "binding/callback.h"
#include "project_detector/project_detector.h"

namespace tessaly::project_detector {
namespace {

namespace b = tessaly::binding;

// create takes the folder text as its one argument; getWorkspaceFolder takes none and returns the
// Uri by value, leaving the detector unchanged.
const b::ClassDefinition<ProjectDetector> kDefinition{
    b::static_method<&ProjectDetector::create, 1>("create"),
    b::method<&ProjectDetector::get_workspace_folder, 0>("getWorkspaceFolder"),
};

}  // namespace
}  // namespace tessaly::project_detector
