// Class tokens from project files: walks input files and directories (sorted, following
// symbolic links, never re-entering a directory of the current walk path) and scans each file.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/engine_error.hpp"
#include "core/parser/parser_base.hpp"

namespace quorvane {

struct ParserFs {
  std::filesystem::path current_dir;
  Parser parser;
};

// One input file's output CSS path and its class tokens in first-seen order.
struct FileClasses {
  std::filesystem::path output_path;
  std::vector<std::string> classes;
};

// One item per regular file reached from the inputs (joined to the working directory), each
// with its own tokens and the output directory joined with its name, extension set to "css".
// The path of every file read is added to `files_read` when given.
Result<std::vector<FileClasses>> collect_classes_per_file(const ParserFs& parser_fs,
                                                          const std::vector<std::string>& inputs,
                                                          const std::filesystem::path& output_dir,
                                                          std::vector<std::filesystem::path>* files_read = nullptr);

// Adds the tokens of a file, or of every file under a directory, to shared accumulators, and
// the path of every file read to `files_read` when given.
Status collect_classes_into(const ParserFs& parser_fs, const std::filesystem::path& path,
                            std::vector<std::string>& tokens, std::unordered_set<std::string>& seen,
                            std::vector<std::filesystem::path>* files_read = nullptr);

// The directory's entry paths, sorted by the bytes of their names.
Result<std::vector<std::filesystem::path>> sorted_dir_entries(const std::filesystem::path& path);

}  // namespace quorvane
