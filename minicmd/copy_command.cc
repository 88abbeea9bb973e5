// COPY: the names made DOS names as the programs make them, the sources
// found and opened through the host, each destination written as a
// replacement that takes its name only when it is complete.
#include "minicmd/copy_command.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "dos/dos_names.h"

namespace minicmd {

namespace {

// One destination file and what goes into it, all as DOS names.
struct Job {
  std::vector<std::string> sources;  // copied one after another
  std::string destination;
  std::vector<std::string> shown;  // each source as a message names it
};

std::string count_line(std::size_t copied) {
  const std::string n = std::to_string(copied);
  const std::size_t width = 9;
  return std::string(n.size() < width ? width - n.size() : 0, ' ') + n +
         " file(s) copied";
}

// What a refusal means, in the words of a message.
std::string reason(const host::Fault& f) {
  switch (f.critical) {
    case host::Critical::kNone:
      break;
    case host::Critical::kWriteProtected:
      return "the disk is write-protected";
    default:
      return "the disk failed";
  }
  switch (f.code) {
    case host::kFileNotFound:
      return "file not found";
    case host::kPathNotFound:
      return "path not found";
    case host::kTooManyOpenFiles:
      return "too many open files";
    case host::kAccessDenied:
      return "access denied";
    case host::kInsufficientMemory:
      return "not enough memory";
    case host::kDiskFull:
      return "the disk is full";
    case host::kDirectoryFull:
      return "the directory is full";
    default:
      return "error " + std::to_string(f.code);
  }
}

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

std::string last_component(const std::string& name) {
  const auto cut = name.find_last_of("\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The name of an entry of a directory named in DOS form.
std::string in_directory(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '\\' || dir.back() == ':') {
    return dir + name;
  }
  return dir + "\\" + name;
}

// The files a source names: the matches of a pattern, in order of their
// names and each once, or the one file of that name; nothing when there is
// none.
std::vector<std::string> find_sources(host::Host& h, const std::string& dos) {
  if (!has_wildcard(last_component(dos))) {
    const auto found = h.attributes(dos);
    if (!found.ok() || found.value.directory) {
      return {};
    }
    return {dos};
  }
  auto found = h.find_files(dos);
  if (!found.ok()) {
    return {};
  }
  std::vector<std::string>& names = found.value;
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The handles a job holds, closed when it ends.
class OpenHandles {
 public:
  explicit OpenHandles(host::Host& h) : host_(h) {}
  OpenHandles(const OpenHandles&) = delete;
  OpenHandles& operator=(const OpenHandles&) = delete;
  ~OpenHandles() {
    for (const host::Handle handle : handles_) {
      (void)host_.close(handle);
    }
  }
  void add(host::Handle handle) { handles_.push_back(handle); }
  // Forgets a handle that was closed another way.
  void forget(host::Handle handle) {
    handles_.erase(std::remove(handles_.begin(), handles_.end(), handle),
                   handles_.end());
  }
  [[nodiscard]] const std::vector<host::Handle>& all() const {
    return handles_;
  }

 private:
  host::Host& host_;
  std::vector<host::Handle> handles_;
};

// Runs one job; the message of its failure, nothing when it succeeded.
std::optional<std::string> run_job(host::InterpreterHost& h, const Job& job,
                                   const std::string& shown) {
  // The sources are open before the destination is made, so that a
  // destination that is one of them is known as a file copied onto itself.
  OpenHandles sources(h);
  for (std::size_t i = 0; i < job.sources.size(); ++i) {
    const auto opened = h.open_file(job.sources[i], host::OpenMode::kRead);
    if (!opened.ok()) {
      return (opened.fault.code == host::kAccessDenied ? "Access denied - "
                                                       : "File not found - ") +
             job.shown[i];
    }
    sources.add(opened.value);
  }
  const auto made = h.create_replacement(job.destination);
  if (!made.ok()) {
    if (made.fault.code == host::kSharingViolation) {
      return "A file cannot be copied onto itself - " + shown;
    }
    if (made.fault.code == host::kPathNotFound) {
      return "Path not found - " + shown;
    }
    if (made.fault.code == host::kAccessDenied) {
      return "Access denied - " + shown;
    }
    return "Cannot write " + shown + " (" + reason(made.fault) + ")";
  }
  OpenHandles destination(h);
  destination.add(made.value);
  host::Fault fault;
  for (const host::Handle source : sources.all()) {
    fault = h.copy_rest(source, made.value);
    if (!fault.ok()) {
      break;
    }
  }
  if (fault.ok()) {
    destination.forget(made.value);
    fault = h.commit_replacement(made.value);
    if (fault.ok()) {
      return std::nullopt;
    }
  }
  // The new file is thrown away when its handle closes; an older
  // destination must not pass for the copy that failed.
  destination.forget(made.value);
  (void)h.close(made.value);
  (void)h.delete_file(job.destination);
  return "The copy to " + shown + " could not be finished (" + reason(fault) +
         ")";
}

}  // namespace

Outcome copy_command(host::InterpreterHost& h,
                     const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.size() > 2) {
    return {{"COPY takes a source and a destination"}, false};
  }
  const std::string& source = arguments[0];
  const std::string destination = arguments.size() == 2 ? arguments[1] : ".";
  // Each name as the programs would look it up: its 8.3 DOS form.
  const auto source_dos = dos::dos_name_as_typed(source, true);
  if (!source_dos) {
    return {{"Invalid file name - " + source, count_line(0)}, false};
  }
  const auto destination_dos = dos::dos_name_as_typed(destination);
  if (!destination_dos) {
    return {{"Invalid file name - " + destination, count_line(0)}, false};
  }

  const std::vector<std::string> sources = find_sources(h, *source_dos);
  if (sources.empty()) {
    return {{"File not found - " + source, count_line(0)}, false};
  }
  const auto found = h.attributes(*destination_dos);
  if (!found.ok() && found.fault.code != host::kFileNotFound) {
    return {{"Path not found - " + destination, count_line(0)}, false};
  }
  const bool into_directory = found.ok() && found.value.directory;
  // A separator at the end names a directory: never made or replaced as a
  // file when there is none.
  if (!into_directory &&
      destination.find_last_of(dos::kSeparators) == destination.size() - 1) {
    return {{"Path not found - " + destination, count_line(0)}, false};
  }
  // A source named alone is shown as it was typed, a match by its name.
  const auto shown_source = [&](const std::string& dos) {
    return sources.size() == 1 && dos == *source_dos ? source : dos;
  };

  std::vector<Job> jobs;
  if (into_directory) {
    // Each file under its own DOS name there.
    for (const std::string& s : sources) {
      jobs.push_back(Job{{s},
                         in_directory(*destination_dos, last_component(s)),
                         {shown_source(s)}});
    }
  } else {
    Job job{sources, *destination_dos, {}};
    std::transform(sources.begin(), sources.end(),
                   std::back_inserter(job.shown), shown_source);
    jobs.push_back(std::move(job));
  }

  Outcome outcome;
  std::size_t copied = 0;
  for (const Job& job : jobs) {
    const std::string shown = into_directory ? job.destination : destination;
    if (auto failure = run_job(h, job, shown)) {
      outcome.messages.push_back(*failure);
    } else {
      ++copied;
    }
  }
  outcome.messages.push_back(count_line(copied));
  outcome.succeeded = copied == jobs.size();
  return outcome;
}

}  // namespace minicmd
