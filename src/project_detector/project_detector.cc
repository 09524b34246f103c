/*
 * Builds a detector from URI text with Uri::parse, whereas Project::create uses Uri::file.
 */
#include "project_detector/project_detector.h"

namespace tessaly::project_detector {

ProjectDetector ProjectDetector::create(std::string_view workspace_folder) {
  return ProjectDetector{utils::uri::Uri::parse(workspace_folder)};
}

}  // namespace tessaly::project_detector
