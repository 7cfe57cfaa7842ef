// Walks of project input paths, on the platform's directory walk: kinds from stat (links
// followed), and a link back to a directory of the current walk path is reported as an invalid
// path instead of being walked again and again. Files are read and scanned on a pool of threads
// and merged back in walk order.
#include "core/parser/parser_fs.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "buffer/message_buffer.hpp"
#include "core/parser/class_token_sink.hpp"
#include "platform/files.hpp"
#include "platform/phase_timer.hpp"
#include "platform/thread_pool.hpp"

namespace quorvane {
namespace fs = std::filesystem;
namespace {

// A file as the walks tell files apart: the file itself and the name it was reached by, since
// the name gives the per-file output path.
struct FileKey {
  DeviceInode id;
  std::string name;
  bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
  std::size_t operator()(const FileKey& key) const {
    return DeviceInodeHash()(key.id) ^ std::hash<std::string>()(key.name);
  }
};

std::string invalid_path_notice(const fs::path& path) {
  return fmt::format("Invalid path: {}", path_to_lossy_utf8(path));
}

// Path components with empty (trailing separator) and interior "." elements left out.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path) {
    if (part.empty() || (part == "." && !parts.empty())) continue;
    parts.push_back(part);
  }
  return parts;
}

// The entry relative to the base when the base's components lead it, else the entry itself.
fs::path relative_to_if_under(const fs::path& entry, const std::vector<fs::path>& base_parts) {
  const std::vector<fs::path> entry_parts = components(entry);
  if (base_parts.size() > entry_parts.size() ||
      !std::equal(base_parts.begin(), base_parts.end(), entry_parts.begin(),
                  [](const fs::path& a, const fs::path& b) { return a.native() == b.native(); })) {
    return entry;
  }
  fs::path rest;
  for (std::size_t i = base_parts.size(); i < entry_parts.size(); ++i) rest /= entry_parts[i];
  return rest;
}

// The final name of a path with its extension replaced by "css", or none when the path ends in
// no name (a root, "." or ".."). A name whose only dot is its first byte has no extension.
std::optional<std::string> css_file_name(const fs::path& path) {
  const std::vector<fs::path> parts = components(path);
  if (parts.empty()) return std::nullopt;
  const fs::path& last = parts.back();
  if (last == "." || last == ".." || last.has_root_directory() || last.has_root_name()) return std::nullopt;
  std::string name = last.native();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  name += ".css";
  return name;
}

// How a scanned file's tokens travel back to the walking thread: always as one buffer of token
// bytes, so that the texts the build keeps are made by the walking thread (memory freed by
// one thread and taken by another would stay apart in the allocator's per-thread arenas).
enum class ScanMode {
  Hashed,  // with the hash of each token, merged into a project's list
  Listed,  // made into the file's own token list
};

// One file to read and scan, possibly on another thread.
struct Job {
  std::string path;  // text, so that files waiting in the walk cost little memory
  DeviceInode id{};  // the file's device and inode, from the walk's own stat
  std::atomic<bool> done{false};
  std::optional<EngineError> error;
  std::vector<std::string> notices;  // added while scanning on a worker thread
  std::string bytes;                 // the tokens back to back
  std::vector<std::uint32_t> ends;   // where each token ends in bytes
  std::vector<std::uint64_t> hashes; // Hashed: ViewSet::hash of each token
};

void run_job(Job& job, ScanMode mode) {
  Result<std::string> text = [&] {
    QV_PHASE(Read);
    return read_file_utf8(fs::path(job.path));
  }();
  if (!text) {
    job.error = std::move(text.error());
    return;
  }
  QV_PHASE(Extract);
  const std::vector<std::string_view>& tokens = distinct_tokens_of_text(*text);
  std::size_t total = 0;
  for (std::string_view token : tokens) total += token.size();
  job.bytes.reserve(total);
  job.ends.reserve(tokens.size());
  if (mode == ScanMode::Hashed) job.hashes.reserve(tokens.size());
  for (std::string_view token : tokens) {
    job.bytes.append(token);
    job.ends.push_back(static_cast<std::uint32_t>(job.bytes.size()));
    if (mode == ScanMode::Hashed) job.hashes.push_back(ViewSet::hash(token));
  }
}

// One walk over a project's inputs. The walk itself (listings, metadata, notices) runs on the
// calling thread and lays down its steps in sequential order; files are read and scanned on a
// pool meanwhile, and the steps are taken up again in that same order, so that tokens, notices
// and the first error come out exactly as from a walk that reads each file when it reaches it.
class Walker {
 public:
  // Takes a scanned file in walk order: the job and, in the per-file walk, its output path.
  using FileSink = std::function<void(Job&, const fs::path&)>;

  Walker(const ParserFs& parser_fs, ScanMode mode, FileSink sink, std::vector<InputFileId>* files_read)
      : mode_(mode), sink_(std::move(sink)), files_read_(files_read) {
    const std::size_t threads = parser_fs.threads > 0 ? parser_fs.threads : std::min<std::size_t>(available_cpu_count(), 16);
    if (threads > 1) pool_ = std::make_unique<ThreadPool>(threads);
  }

  ~Walker() {
    cancelled_ = true;
    pool_.reset();  // waits for the jobs in flight before the steps go
  }

  // False once the walk can stop: a step failed, or a file read ahead did.
  bool going() const { return !stopping_ && !error_ && !failed_.load(std::memory_order_relaxed); }

  // Joins each input to the base and examines it, on the pool when there are many; the paths
  // (as text: a project may have tens of thousands) and their kinds in the inputs' order.
  std::vector<PathInfo> examine_all(const fs::path& base, const std::vector<std::string>& inputs,
                                    std::vector<std::string>& paths) {
    paths.assign(inputs.size(), std::string());
    std::vector<PathInfo> infos(inputs.size());
    const auto one = [&](std::size_t i) {
      const fs::path path = base / fs::path(inputs[i]);
      infos[i] = examine_path(path.native());
      paths[i] = path.native();
    };
    constexpr std::size_t CHUNK = 256;
    if (!pool_ || inputs.size() <= CHUNK) {
      for (std::size_t i = 0; i < inputs.size(); ++i) one(i);
      return infos;
    }
    // The count lives as long as the last task that touches it, not just as long as this call.
    struct Countdown {
      std::mutex mutex;
      std::condition_variable zero;
      std::size_t left;
    };
    const std::size_t chunks = (inputs.size() + CHUNK - 1) / CHUNK;
    auto countdown = std::make_shared<Countdown>();
    countdown->left = chunks;
    for (std::size_t c = 0; c < chunks; ++c) {
      pool_->submit([&one, &inputs, countdown, c] {
        const std::size_t end = std::min(inputs.size(), (c + 1) * CHUNK);
        for (std::size_t i = c * CHUNK; i < end; ++i) one(i);
        std::lock_guard lock(countdown->mutex);
        if (--countdown->left == 0) countdown->zero.notify_one();
      });
    }
    std::unique_lock lock(countdown->mutex);
    countdown->zero.wait(lock, [&] { return countdown->left == 0; });
    return infos;
  }

  // A regular file reached by the walk. A file reached before under the same name is passed over.
  void file(std::string path, const PathInfo& info, fs::path output_path = {}) {
    // The name after the last separator: a path that names a regular file ends in a name.
    const std::size_t slash = path.rfind('/');
    if (!files_.insert(FileKey{info.id, slash == std::string::npos ? path : path.substr(slash + 1)}).second) return;
    auto job = std::make_unique<Job>();
    job->path = std::move(path);
    job->id = info.id;
    Job* raw = job.get();
    steps_.push_back(Step{Step::Kind::File, std::move(job), std::move(output_path), {}, {}});
    ++pending_files_;
    if (pool_) {
      batch_.push_back(raw);
      if (batch_.size() >= BATCH) flush();
      if (pending_files_ > WINDOW) drain(WINDOW / 2);
    } else {
      run_job(*raw, mode_);  // notices go straight to this thread's buffer
      raw->done.store(true, std::memory_order_relaxed);
      drain(0);
    }
  }

  void notice(std::string text) {
    steps_.push_back(Step{Step::Kind::Notice, nullptr, {}, std::move(text), {}});
    if (!pool_) drain(0);
  }

  // The walk ends here: nothing after this step is reached.
  void failure(EngineError error) {
    steps_.push_back(Step{Step::Kind::Failure, nullptr, {}, {}, std::move(error)});
    stopping_ = true;
  }

  // A directory walked whole before is not walked again; one on the walk path (a link cycle)
  // never gets here, the walk reports it.
  bool walked_before(const DeviceInode& id) const { return walked_.contains(id); }
  void walked_whole(const DeviceInode& id) { walked_.insert(id); }

  // Takes up every step left; the first failure, if any.
  Status finish() {
    drain(0);
    if (error_) return fail(std::move(*error_));
    return {};
  }

 private:
  static constexpr std::size_t WINDOW = 512;  // files read ahead of the merge, at most
  static constexpr std::size_t BATCH = 8;     // files per pool task

  struct Step {
    enum class Kind { File, Notice, Failure } kind;
    std::unique_ptr<Job> job;
    fs::path output_path;
    std::string notice;
    std::optional<EngineError> error;
  };

  // Hands the files gathered so far to the pool as one task: one queue operation and one
  // wake-up for several files.
  void flush() {
    if (batch_.empty()) return;
    pool_->submit([this, jobs = std::move(batch_)] {
      for (Job* job : jobs) {
        if (!cancelled_.load(std::memory_order_relaxed)) {
          const std::size_t before = get_messages().size();
          run_job(*job, mode_);
          if (job->error) failed_.store(true, std::memory_order_relaxed);
          std::vector<std::string> all = get_messages();
          if (all.size() > before) job->notices.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        }
        job->done.store(true, std::memory_order_release);
        job->done.notify_one();
      }
    });
    batch_.clear();
  }

  // Takes up steps in order until at most `keep` files are left ahead, or a failure.
  void drain(std::size_t keep) {
    if (pool_) flush();
    while (!error_ && !steps_.empty() && (steps_.front().kind != Step::Kind::File || pending_files_ > keep)) {
      Step& step = steps_.front();
      switch (step.kind) {
        case Step::Kind::Notice:
          add_message(std::move(step.notice));
          break;
        case Step::Kind::Failure:
          error_ = std::move(step.error);
          break;
        case Step::Kind::File: {
          Job& job = *step.job;
          job.done.wait(false, std::memory_order_acquire);
          --pending_files_;
          for (std::string& text : job.notices) add_message(std::move(text));
          if (job.error) {
            error_ = std::move(job.error);
          } else {
            QV_PHASE(Merge);
            if (files_read_) files_read_->push_back(job.id);
            sink_(job, step.output_path);
          }
          break;
        }
      }
      steps_.pop_front();
    }
  }

  ScanMode mode_;
  FileSink sink_;
  std::vector<InputFileId>* files_read_;  // every file read, in walk order, when asked for
  std::deque<Step> steps_;
  std::vector<Job*> batch_;  // files not yet handed to the pool
  std::size_t pending_files_ = 0;
  std::optional<EngineError> error_;
  bool stopping_ = false;
  std::unordered_set<FileKey, FileKeyHash> files_;
  std::unordered_set<DeviceInode, DeviceInodeHash> walked_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> failed_{false};
  std::unique_ptr<ThreadPool> pool_;  // last, so it is gone before the steps its jobs point into
};

// What the build's walks share: every path that names nothing the walk takes is reported with a
// notice, a directory walked whole is not walked again, a listing that fails ends the walk.
struct BuildVisit {
  Walker& walker;

  bool invalid(const std::string& path) {
    walker.notice(invalid_path_notice(fs::path(path)));
    return walker.going();
  }
  bool enter_directory(const DeviceInode& id) const { return !walker.walked_before(id); }
  void left_directory(const DeviceInode& id) { walker.walked_whole(id); }
  bool unlisted(const std::string&, IoError error) {
    walker.failure(EngineError(std::move(error)));
    return false;
  }
};

// Lays down the walk of a per-file project's paths: each regular file with its own output path,
// each directory's entries in sorted order, made relative to the working directory when under it
// and as lossy UTF-8 text (a name that is not UTF-8 then names nothing and is reported).
struct PerFileVisit : BuildVisit {
  const fs::path& current_dir;
  const std::vector<fs::path>& base_parts;
  const fs::path& output_dir;

  bool file(std::string path, const PathInfo& info) {
    const std::optional<std::string> name = css_file_name(fs::path(path));
    if (!name) {
      walker.failure(EngineError::invalid_path(path_to_lossy_utf8(fs::path(path))));
      return false;
    }
    walker.file(std::move(path), info, output_dir / *name);
    return walker.going();
  }
  std::string entry_path(const std::string& dir, const std::string& name) const {
    const fs::path entry = fs::path(join_path(dir, name));
    return (current_dir / fs::path(path_to_lossy_utf8(relative_to_if_under(entry, base_parts)))).native();
  }
};

// Lays down the walk of paths whose tokens go to a shared list: each file, or every file below
// each directory, by the paths the listings give.
struct SharedVisit : BuildVisit {
  bool file(std::string path, const PathInfo& info) {
    walker.file(std::move(path), info);
    return walker.going();
  }
  std::string entry_path(const std::string& dir, const std::string& name) const { return join_path(dir, name); }
};

// Merges a scanned file's tokens into a project's list.
void merge_hashed(const Job& job, TokenList& list) {
  std::uint32_t start = 0;
  for (std::size_t k = 0; k < job.ends.size(); ++k) {
    list.add(std::string_view(job.bytes).substr(start, job.ends[k] - start), job.hashes[k]);
    start = job.ends[k];
  }
}

}  // namespace

Status collect_classes_per_file(const ParserFs& parser_fs, const std::vector<std::string>& inputs,
                                const fs::path& output_dir, const std::function<void(FileClasses)>& take,
                                std::vector<InputFileId>* files_read) {
  QV_PHASE(Walk);
  Walker walker(parser_fs, ScanMode::Listed, [&](Job& job, const fs::path& output_path) {
    std::vector<std::string> classes;
    classes.reserve(job.ends.size());
    std::uint32_t start = 0;
    for (std::uint32_t end : job.ends) {
      classes.emplace_back(std::string_view(job.bytes).substr(start, end - start));
      start = end;
    }
    take(FileClasses{output_path, std::move(classes)});
  }, files_read);
  const std::vector<fs::path> base_parts = components(parser_fs.current_dir);
  PerFileVisit visit{{walker}, parser_fs.current_dir, base_parts, output_dir};
  std::vector<std::string> paths;
  const std::vector<PathInfo> infos = walker.examine_all(parser_fs.current_dir, inputs, paths);
  for (std::size_t i = 0; i < paths.size() && walker.going(); ++i) walk_tree(std::move(paths[i]), infos[i], visit);
  return walker.finish();
}

Result<std::vector<FileClasses>> collect_classes_per_file(const ParserFs& parser_fs,
                                                          const std::vector<std::string>& inputs,
                                                          const fs::path& output_dir,
                                                          std::vector<InputFileId>* files_read) {
  std::vector<FileClasses> items;
  Status walked = collect_classes_per_file(
      parser_fs, inputs, output_dir, [&](FileClasses file) { items.push_back(std::move(file)); }, files_read);
  if (!walked) return fail(std::move(walked.error()));
  return items;
}

Result<std::vector<std::string>> collect_project_classes(const ParserFs& parser_fs,
                                                         const std::vector<std::string>& inputs,
                                                         std::vector<InputFileId>* files_read) {
  QV_PHASE(Walk);
  TokenList list;
  Walker walker(parser_fs, ScanMode::Hashed, [&](Job& job, const fs::path&) { merge_hashed(job, list); }, files_read);
  SharedVisit visit{{walker}};
  std::vector<std::string> paths;
  const std::vector<PathInfo> infos = walker.examine_all(parser_fs.current_dir, inputs, paths);
  for (std::size_t i = 0; i < paths.size() && walker.going(); ++i) walk_tree(std::move(paths[i]), infos[i], visit);
  if (Status walked = walker.finish(); !walked) return fail(std::move(walked.error()));
  return list.take();
}

Status collect_classes_into(const ParserFs& parser_fs, const fs::path& path, std::vector<std::string>& tokens,
                            std::unordered_set<std::string>& seen, std::vector<InputFileId>* files_read) {
  QV_PHASE(Walk);
  std::string key;
  Walker walker(parser_fs, ScanMode::Hashed, [&](Job& job, const fs::path&) {
    std::uint32_t start = 0;
    for (std::uint32_t end : job.ends) {
      key.assign(job.bytes, start, end - start);
      if (const auto [at, inserted] = seen.insert(key); inserted) tokens.push_back(*at);
      start = end;
    }
  }, files_read);
  SharedVisit visit{{walker}};
  walk_tree(path.native(), visit);
  return walker.finish();
}

Result<std::vector<fs::path>> sorted_dir_entries(const fs::path& path) {
  IoResult<std::vector<DirEntry>> listed = sorted_directory(path.native());
  if (!listed) return fail(std::move(listed.error()));
  std::vector<fs::path> entries;
  entries.reserve(listed->size());
  for (const DirEntry& entry : *listed) entries.push_back(path / entry.name);
  return entries;
}

}  // namespace quorvane
