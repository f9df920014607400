// Runs the built tarvex binary with given arguments and collects what it
// writes on standard output and its exit status; files for a run are
// written into a fresh temporary directory.
#ifndef TESTS_MAIN_TARVEXRUN_H
#define TESTS_MAIN_TARVEXRUN_H

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct TarvexResult {
    std::string out;  // standard output
    int status;       // exit status, or -1 when the process did not exit
};

// Runs tarvex with args (argv[1] on); standard error is discarded. An
// addressSpace above 0 limits the run's address space to that many bytes
// (RLIMIT_AS, set in the child before exec).
inline TarvexResult runTarvex(const std::vector<std::string>& args, rlim_t addressSpace = 0)
{
    int fd[2];
    if (pipe(fd) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {"", -1};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], 1);
        close(fd[0]);
        close(fd[1]);
        FILE* null = std::fopen("/dev/null", "w");
        if (null != nullptr) {
            dup2(fileno(null), 2);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TARVEX_BINARY));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        if (addressSpace > 0) {
            struct rlimit limit;
            limit.rlim_cur = addressSpace;
            limit.rlim_max = addressSpace;
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                _exit(126);
            }
        }
        execv(TARVEX_BINARY, argv.data());
        _exit(127);
    }
    close(fd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return {out, WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1};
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
