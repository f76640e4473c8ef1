// tessary apply EFFECT INPUT OUTPUT [options]
// tessary apply EFFECT INPUT... -o OUTDIR | --suffix TEXT [options]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <set>

#include "hosts/common/band_run.h"
#include "hosts/tessary/commands.h"
#include "hosts/tessary/file_filter.h"
#include "hosts/tessary/filter_image.h"
#include "hosts/tessary/output_file.h"
#include "hosts/tessary/terminal.h"
#include "hosts/tessary/usage.h"

namespace tessary::cli {
namespace {

struct Job {
  std::string input, output;
};

std::string displayName(const std::string& path, const char* stream) { return path == "-" ? stream : path; }

// The output of `input` in a batch: in OUTDIR, or beside it with the suffix
// before its extension; the extension is the --format's when one is given,
// and .png when the input's own is no output format.
std::string batchOutput(const ApplyOptions& options, const std::string& input) {
  const std::size_t slash = input.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : input.substr(0, slash + 1);
  const std::string name = input.substr(folder.size());
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  if (!options.format.empty() && options.format != formatOfName(name)) extension = "." + options.format;
  if (extension.empty() || formatOfName(extension).empty()) extension = ".png";
  if (options.outputDirectory) return *options.outputDirectory + "/" + stem + extension;
  return folder + stem + *options.suffix + extension;
}

// Every input with its output, checked before any work.
std::vector<Job> planJobs(const ApplyOptions& options) {
  std::vector<Job> jobs;
  const bool batch = options.outputDirectory || options.suffix;
  std::set<std::string> outputs;
  if (options.outputDirectory) checkOutputFolder(*options.outputDirectory);
  for (const std::string& input : options.inputs) {
    if (batch && input == "-") throw usageError("standard input ('-') needs an OUTPUT, not -o or --suffix");
    const Job job{input, batch ? batchOutput(options, input) : options.output};
    if (!outputs.insert(job.output).second) throw usageError("two inputs would both be written to " + job.output);
    checkOutputPath(job.output);
    if (job.output != "-" && options.format.empty() && formatOfName(job.output).empty()) {
      throw usageError("the output file must end in .png, .jpg, .jpeg, .tif, .tiff, .webp, .gif or .ppm, or --format "
                       "must name its format: " + job.output);
    }
    jobs.push_back(job);
  }
  return jobs;
}

// Reads, filters and writes one image in this process, its rows streaming
// from the input through the plug-in to the output.
ExitStatus runJob(const host::PluginLibrary& plugin, const ApplyOptions& options, const Job& job, bool quiet) {
  host::ParameterBlock block;
  applyToParameters(options, plugin, block.values);
  FilterRequest request = filterRequestOf(options);
  request.showProgress = !quiet;
  if (quiet) request.label = displayName(job.input, "standard input");
  const FileJob file{job.input, job.output, options.rotate, "--no-rotate", options.format, options.quality};
  TerminalListener listener(plugin, request);
  return listener.finish(filterFile(plugin, block, request, file, listener));
}

// The status a failure ends a job with, its message printed.
ExitStatus reported(const Failure& failure) {
  std::fprintf(stderr, "tessary: %s\n", failure.what());
  return failure.status;
}

// Runs the jobs in child processes, `parallel` at a time (a plug-in keeps
// process-wide state, so two runs never share a process), going on past
// failures; prints what failed and returns the worst status.
ExitStatus runBatch(const host::PluginLibrary& plugin, const ApplyOptions& options, const std::vector<Job>& jobs,
                    int parallel) {
  std::map<pid_t, std::size_t> running;
  std::vector<ExitStatus> statuses(jobs.size(), exitSuccess);
  std::size_t next = 0;
  std::fflush(nullptr);
  while (next < jobs.size() || !running.empty()) {
    if (next < jobs.size() && static_cast<int>(running.size()) < parallel && !interrupted()) {
      const pid_t child = fork();
      if (child == 0) {
        ExitStatus status;
        try {
          status = runJob(plugin, options, jobs[next], true);
        } catch (const Failure& failure) {
          status = reported(failure);
        }
        std::fflush(nullptr);
        _exit(status);
      }
      if (child < 0) throw Failure(exitStopped, "cannot start a process for " + jobs[next].input);
      running[child] = next++;
      continue;
    }
    int wstatus = 0;
    const pid_t done = wait(&wstatus);
    if (done < 0) continue;  // interrupted by Ctrl-C; the children stop on their own
    const auto found = running.find(done);
    if (found == running.end()) continue;
    statuses[found->second] = WIFEXITED(wstatus) ? static_cast<ExitStatus>(WEXITSTATUS(wstatus)) : exitStopped;
    running.erase(found);
  }
  if (interrupted()) return exitStopped;
  std::vector<std::string> failed;
  ExitStatus worst = exitSuccess;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (statuses[i] == exitSuccess) continue;
    failed.push_back(jobs[i].input);
    if (statuses[i] > worst) worst = statuses[i];
  }
  if (failed.empty()) return exitSuccess;
  std::string list;
  for (const std::string& input : failed) list += (list.empty() ? "" : ", ") + input;
  std::fprintf(stderr, "tessary: %zu of %zu images failed: %s\n", failed.size(), jobs.size(), list.c_str());
  return worst;
}

}  // namespace

ExitStatus applyEffect(const std::vector<std::string>& arguments) {
  catchInterrupt();
  const ApplyOptions options = parseApplyOptions(arguments);
  if (options.help) {
    std::fputs(usageOf("apply"), stdout);
    return exitSuccess;
  }
  host::PluginLibrary plugin;
  std::string reason;
  if (!plugin.open(options.effect, reason)) throw usageError(reason);
  {
    host::ParameterBlock block;
    applyToParameters(options, plugin, block.values);  // every mistake in the options before any work
  }
  const std::vector<Job> jobs = planJobs(options);
  if (jobs.size() == 1) return runJob(plugin, options, jobs[0], false);
  const int processors = host::processorCount();
  const int parallel = options.jobs > 0 ? options.jobs : processors;
  // The images at once share the processors, unless told otherwise.
  ApplyOptions batch = options;
  if (batch.threads == 0) batch.threads = std::max(1, processors / parallel);
  return runBatch(plugin, batch, jobs, parallel);
}

}  // namespace tessary::cli
