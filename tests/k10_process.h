// Runs the built k10 as a child process in a directory of the test's, with
// standard input from a file or a pipe and standard output where the test says.
#ifndef K10_TESTS_K10_PROCESS_H_
#define K10_TESTS_K10_PROCESS_H_

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

// The replies of the assessment of the golden files, one a line, and its
// answers alone, on one line.
const char* const ann_lee_input = "Ann\nLee\n13/12/2026\n3\n1\n2\n4\n1\n2\n1\n2\n3\n1\n";
const char* const ann_lee_answers = "3 1 2 4 1 2 1 2 3 1\n";

struct k10_result {
  int status = -1;  // the exit status, or -1 when the run did not exit normally
  std::string out;  // empty unless standard output went to the file "stdout"
  std::string err;
  long max_rss_kib = 0;
};

// Puts every signal at its default and blocks none, as a shell starts a
// program in the foreground: for a child about to start k10.
bool default_signals();

// Where standard output goes: a file, /dev/full, a pipe whose reader has gone,
// or a terminal (a pseudo-terminal in raw mode, whose output is kept in `out`).
enum class k10_stdout { file, dev_full, closed_pipe, terminal };

// Runs k10 with `args` in `dir` on `input` (kept in the file "stdin" there) and
// waits for it. A `file_size_limit` of 0 or more caps the size of the files
// that k10 writes, as `ulimit -f` does.
k10_result run_k10(const scratch_dir& dir, const std::string& input,
                   k10_stdout out = k10_stdout::file, const std::vector<std::string>& args = {},
                   long file_size_limit = -1);

// The same on the file "stdin" that the caller put there.
k10_result run_k10(const scratch_dir& dir, k10_stdout out = k10_stdout::file,
                   const std::vector<std::string>& args = {}, long file_size_limit = -1);

// Runs k10 in the directory `cwd`, with its standard streams in the files
// "stdin", "stdout" and "stderr" of `io`.
k10_result run_k10_in(const std::filesystem::path& cwd, const scratch_dir& io,
                      const std::vector<std::string>& args = {});

// Runs k10 in `dir`, on the files there, as the user `user` (the test runs as root).
k10_result run_k10_as(uid_t user, const scratch_dir& dir,
                      const std::vector<std::string>& args = {});

// Runs k10 in `dir`, on the files there, with no more than `open_files_limit`
// files open at once, as `ulimit -n` allows.
k10_result run_k10_with_open_files(const scratch_dir& dir, const std::vector<std::string>& args,
                                   long open_files_limit);

// Mounts a new tmpfs with `options` (such as "ro,size=64k") on `dir`; false when
// this process may not mount.
bool mount_tmpfs(const std::filesystem::path& dir, const std::string& options);

// Starts k10 with `args` in `dir` with standard input from a new pipe, whose
// write end is returned in `input_fd`, and standard output thrown away or, with
// `keep_output`, in the files "stdout" and "stderr" there.
pid_t start_k10(const scratch_dir& dir, int* input_fd, const std::vector<std::string>& args = {},
                bool keep_output = false);

// Waits for a child started with start_k10 and gives its exit status.
int wait_k10(pid_t pid);

// Starts k10 with `args` in `dir` on the standard streams given, which stay
// open in the caller; it may write no core file.
pid_t start_k10_on(const scratch_dir& dir, int in_fd, int out_fd, int err_fd,
                   const std::vector<std::string>& args = {});

// Waits at most `seconds` for a child to end and gives the status as waitpid
// gave it; -1 when it had not ended by then (it is then killed).
int wait_k10_raw(pid_t pid, int seconds = 60);

// Starts strace, which runs k10 with `args` in `dir` on the files "stdin",
// "stdout" and "stderr" there, in a process group of its own, as a shell
// starts a job, and writes its trace to "trace": `inject` (such as
// "inject=flock:signal=2:when=1") acts on the calls on the file `traced`. The
// run may write no core file and its sanitizer leaves SIGBUS alone.
pid_t start_k10_under_strace(const scratch_dir& dir, const std::filesystem::path& traced,
                             const std::string& inject, const std::vector<std::string>& args = {});

// The child of `tracer`, a strace started as above, once its trace says it
// has stopped; 0 when `tracer` ends first or nothing stops within a minute.
pid_t stopped_child_of(pid_t tracer, const std::filesystem::path& trace);

// Waits for `tracer`, a strace started as above that injects `signal_number`:
// a run stopped by SIGTSTP is let go on and must end with status 0; any other
// signal must end the run, and strace with it, by that signal.
void await_injected_signal(pid_t tracer, int signal_number, const std::filesystem::path& trace);

#endif  // K10_TESTS_K10_PROCESS_H_
