// Class tokens from project files: walks input files and directories (sorted, following
// symbolic links, never re-entering a directory of the current walk path) and scans each file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/engine_error.hpp"
#include "core/parser/parser_base.hpp"
#include "platform/dir_walk.hpp"

namespace quorvane {

struct ParserFs {
  std::filesystem::path current_dir;
  Parser parser;
  // Threads that read and scan the files: 0 sizes a pool from the machine's cores, 1 keeps
  // everything on the calling thread. Tokens, notices and errors are the same either way.
  std::size_t threads = 0;
};

// A file that a walk read, by device and inode as the walk found it (links followed).
using InputFileId = DeviceInode;

// One input file's output CSS path and its class tokens in first-seen order.
struct FileClasses {
  std::filesystem::path output_path;
  std::vector<std::string> classes;
};

// One item per regular file reached from the inputs (joined to the working directory), each
// with its own tokens and the output directory joined with its name, extension set to "css".
// A file reached again (same file under the same name) gives no second item, and a directory
// already walked whole is not walked again. The identity of every file read is added
// to `files_read` when given, in walk order.
Result<std::vector<FileClasses>> collect_classes_per_file(const ParserFs& parser_fs,
                                                          const std::vector<std::string>& inputs,
                                                          const std::filesystem::path& output_dir,
                                                          std::vector<InputFileId>* files_read = nullptr);

// The same walk, each item handed to `take` on the calling thread in walk order as soon as its
// file is scanned, so that the items need not all be held at once.
Status collect_classes_per_file(const ParserFs& parser_fs, const std::vector<std::string>& inputs,
                                const std::filesystem::path& output_dir, const std::function<void(FileClasses)>& take,
                                std::vector<InputFileId>* files_read = nullptr);

// The tokens of a project that writes one output: every input (joined to the working
// directory) walked in order, as collect_classes_into walks one path, with the tokens of all
// files de-duplicated together. A file reached again through another input or directory is
// read once; a directory already walked whole is not walked again. The identity of every
// file read is added to `files_read` when given.
Result<std::vector<std::string>> collect_project_classes(const ParserFs& parser_fs,
                                                         const std::vector<std::string>& inputs,
                                                         std::vector<InputFileId>* files_read = nullptr);

// Adds the tokens of a file, or of every file under a directory, to shared accumulators, and
// the identity of every file read to `files_read` when given.
Status collect_classes_into(const ParserFs& parser_fs, const std::filesystem::path& path,
                            std::vector<std::string>& tokens, std::unordered_set<std::string>& seen,
                            std::vector<InputFileId>* files_read = nullptr);

// The directory's entry paths, sorted by the bytes of their names.
Result<std::vector<std::filesystem::path>> sorted_dir_entries(const std::filesystem::path& path);

}  // namespace quorvane
