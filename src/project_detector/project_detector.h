// ProjectDetector: the host's entry object, naming the workspace folder under which projects are found.
#pragma once

#include <string_view>

#include "utils/uri/uri.h"

namespace tessaly::project_detector {

struct ProjectDetector {
  /// The folder given to create(); never changes.
  utils::uri::Uri workspace_folder;

  /// A detector for URI text; text that is not an absolute URI gives the root "file:///". The folder
  /// itself is not looked at.
  static ProjectDetector create(std::string_view workspace_folder);
  utils::uri::Uri get_workspace_folder() const { return workspace_folder; }
};

}  // namespace tessaly::project_detector
