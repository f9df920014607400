// Runs the built tarvex binary with given arguments, limits and standard
// output, and collects what it writes on standard output and standard
// error and its exit status; files for a run are written into a fresh
// temporary directory.
#ifndef TESTS_MAIN_TARVEXRUN_H
#define TESTS_MAIN_TARVEXRUN_H

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct TarvexResult {
    std::string out;  // standard output (empty when it went to a file)
    int status;       // exit status, or -1 when the process did not exit
    std::string err;  // standard error
};

// How the child runs, set in the child before exec, so the test process
// itself keeps its limits (a sanitizer runtime needs them).
struct TarvexSetting {
    rlim_t addressSpace = 0;    // above 0: RLIMIT_AS, that many bytes
    bool noFileSize = false;    // RLIMIT_FSIZE 0: no file may grow
    std::string outPath;        // not empty: standard output to that file
};

// Reads both pipes of the child to their ends, as the child writes them,
// so that neither can fill up while the other is read.
inline void readBoth(int outFd, int errFd, std::string& out, std::string& err)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* texts[2] = {&out, &err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            ADD_FAILURE() << "poll failed";
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;  // its end, or a failure that ends it
                --open;
            }
        }
    }
}

// Runs tarvex with args (argv[1] on) as set; standard output (unless set
// to a file) and standard error come back through pipes.
inline TarvexResult runTarvex(const std::vector<std::string>& args, const TarvexSetting& set)
{
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {"", -1, ""};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]}) {
            close(fd);
        }
        if (!set.outPath.empty()) {
            const int fd = open(set.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || dup2(fd, 1) < 0) {
                _exit(125);
            }
            close(fd);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TARVEX_BINARY));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        struct rlimit limit;
        if (set.addressSpace > 0) {
            limit.rlim_cur = set.addressSpace;
            limit.rlim_max = set.addressSpace;
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                _exit(126);
            }
        }
        if (set.noFileSize) {
            limit.rlim_cur = 0;
            limit.rlim_max = 0;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(126);
            }
        }
        execv(TARVEX_BINARY, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    TarvexResult result{"", -1, ""};
    readBoth(out[0], err[0], result.out, result.err);
    close(out[0]);
    close(err[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return result;
}

// Runs tarvex with args; an addressSpace above 0 limits the run's address
// space to that many bytes.
inline TarvexResult runTarvex(const std::vector<std::string>& args, rlim_t addressSpace = 0)
{
    TarvexSetting set;
    set.addressSpace = addressSpace;
    return runTarvex(args, set);
}

// The result line for a resistance, in the stream's default format.
inline std::string resLine(double r)
{
    std::ostringstream os;
    os << "res=" << r << "\n";
    return os.str();
}

// The resistance of a result line; NaN when there is none.
inline double resValue(const std::string& out)
{
    if (out.compare(0, 4, "res=") != 0) {
        return std::nan("");
    }
    return std::strtod(out.c_str() + 4, nullptr);
}

// A fresh directory for the files of one test, removed with its files.
class TarvexDir {
public:
    TarvexDir()
    {
        std::string tmpl = testing::TempDir() + "tarvexXXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        char* d = mkdtemp(buf.data());
        EXPECT_NE(nullptr, d);
        dir_ = d != nullptr ? d : testing::TempDir();
    }
    ~TarvexDir()
    {
        for (const std::string& f : files_) {
            std::remove(f.c_str());
        }
        rmdir(dir_.c_str());
    }

    // Writes a file into the directory and returns its path.
    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = path_(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Path of a file in the directory that a run may write.
    std::string path_(const std::string& name)
    {
        std::string path = dir_ + "/" + name;
        files_.push_back(path);
        return path;
    }

    // Names in the directory, or in its subdirectory sub, but for . and
    // .., in ascending order.
    std::vector<std::string> names(const std::string& sub = "") const
    {
        std::vector<std::string> found;
        if (DIR* d = opendir((sub.empty() ? dir_ : dir_ + "/" + sub).c_str())) {
            while (const dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") {
                    found.push_back(n);
                }
            }
            closedir(d);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream os;
        os << in.rdbuf();
        return os.str();
    }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

#endif
