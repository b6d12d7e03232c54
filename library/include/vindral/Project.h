#pragma once
// The source files of a Visual Basic project, as its project file lists them.
//
//   vindral::Project project = vindral::ReadProject("Project1.vbp");
//   for (const vindral::ProjectFile& file : project.files) Publish(file.path, file.pagePath);
//   for (const std::string& problem : project.problems) Report(problem);
//
// A project is a folder (every VB source file under it), a VB6 project file (.vbp), a VB.NET
// project (.vbproj) or a solution (.sln, its VB projects). Listed files that are missing are
// problems, not failures: the rest of the project is still read. Only a project that cannot be
// read at all raises (53 for a missing one, 5 for one of no known kind).
#include <filesystem>
#include <string>
#include <vector>

namespace vindral {

enum class SourceKind { Form, Module, Class, UserControl, PropertyPage, Designer, DotNet };

struct ProjectFile {
  std::filesystem::path path;      // where the source is read from
  std::filesystem::path pagePath;  // relative, never absolute or leaving its folder: where its page goes
  SourceKind kind;
};

struct Project {
  std::string name;
  std::vector<ProjectFile> files;     // in the project file's order (a folder's: sorted by path)
  std::vector<std::string> problems;  // "Project1.vbp: Module1.bas: file not found"
};

// The kind of a source file by its extension (any letter case); false for no VB source.
bool SourceKindOf(const std::filesystem::path& path, SourceKind& kind);

Project ReadProject(const std::filesystem::path& path);

// `relative` made safe to place inside an output folder: no root, and every ".." made a plain
// folder name, so that two different sources never share a place and none lands outside.
std::filesystem::path ConfinedPath(const std::filesystem::path& relative);

}  // namespace vindral
