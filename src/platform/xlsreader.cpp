#include "platform/xlsreader.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::xlsreader {
namespace {

// FreeXL reads the whole file at open and trusts it: it allocates every sheet's declared grid in
// full (a 6 KB file can ask for gigabytes), renders each date by stepping a day at a time from
// 1900 (one cell can cost seconds), and walks sector chains without guarding against cycles. The
// child that runs it gets room for workbooks far larger than a master workbook, and no more.
constexpr rlim_t kMemoryBudget = 128u << 20; // beyond what the child starts with
constexpr rlim_t kCpuSeconds = 2;
constexpr int kWallMilliseconds = 5000; // for a child stalled without using the processor
constexpr std::size_t kMaxOutput = 16u << 20;
// The grid a cell can be addressed in; FreeXL may declare more, nobody can ask for it.
constexpr unsigned int kMaxRows = 65536;
constexpr unsigned short kMaxColumns = 256;

enum Tag : char {
    kMode = 'M',
    kSheet = 'S',
    kInteger = 'I',
    kReal = 'R',
    kText = 'T',
    kEnd = 'E',
};

// --- in the child ---------------------------------------------------------------------------

class Output {
public:
    explicit Output(int fd) : m_fd(fd) {}

    template <typename T> void put(const T& value) { append(&value, sizeof value); }
    void putBytes(const char* data) {
        std::uint32_t size = static_cast<std::uint32_t>(std::strlen(data));
        put(size);
        append(data, size);
    }
    void flush() {
        const char* p = m_buffer.data();
        std::size_t left = m_buffer.size();
        while (left > 0) {
            ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(1);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        m_buffer.clear();
    }

private:
    void append(const void* data, std::size_t size) {
        m_total += size;
        if (m_total > kMaxOutput)
            _exit(1);
        m_buffer.append(static_cast<const char*>(data), size);
        if (m_buffer.size() >= (64u << 10))
            flush();
    }

    int m_fd;
    std::string m_buffer;
    std::size_t m_total = 0;
};

long startingAddressSpace() {
    int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128] = {};
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    long pages = std::strtol(text, nullptr, 10);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? pages * pageSize : -1;
}

void confine(pid_t parent) {
    // Dies with the program rather than outliving it on a hostile file.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        _exit(1);
    ::prctl(PR_SET_DUMPABLE, 0); // a crash on a hostile file leaves no core behind
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS, SIGABRT})
        std::signal(sig, SIG_DFL);

    long start = startingAddressSpace();
    if (start < 0)
        _exit(1);
    rlimit memory{static_cast<rlim_t>(start) + kMemoryBudget,
                  static_cast<rlim_t>(start) + kMemoryBudget};
    rlimit cpu{kCpuSeconds, kCpuSeconds + 1};
    rlimit nothing{0, 0}; // no file is ever written, the workbook least of all
    if (::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0 ||
        ::setrlimit(RLIMIT_FSIZE, &nothing) != 0 || ::setrlimit(RLIMIT_CORE, &nothing) != 0)
        _exit(1);
}

void putCell(Output& out, unsigned int row, unsigned short column, const FreeXL_CellValue& v) {
    auto head = [&](Tag tag) {
        out.put(tag);
        out.put(static_cast<std::uint32_t>(row));
        out.put(static_cast<std::uint16_t>(column));
    };
    auto text = [&](Kind kind) {
        if (!v.value.text_value)
            return;
        head(kText);
        out.put(kind);
        out.putBytes(v.value.text_value);
    };
    switch (v.type) {
    case FREEXL_CELL_INT:
        head(kInteger);
        out.put(static_cast<std::int32_t>(v.value.int_value));
        break;
    case FREEXL_CELL_DOUBLE:
        head(kReal);
        out.put(v.value.double_value);
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        text(Kind::Text);
        break;
    case FREEXL_CELL_DATE:
        text(Kind::Date);
        break;
    case FREEXL_CELL_DATETIME:
        text(Kind::DateTime);
        break;
    case FREEXL_CELL_TIME:
        text(Kind::Time);
        break;
    default: // empty
        break;
    }
}

[[noreturn]] void runChild(const char* path, int fd, pid_t parent) {
    confine(parent);
    const void* book = nullptr;
    if (freexl_open(path, &book) != FREEXL_OK)
        _exit(1);
    Output out(fd);
    unsigned int mode = 0;
    unsigned int sheets = 0;
    if (freexl_get_info(book, FREEXL_BIFF_DATEMODE, &mode) != FREEXL_OK ||
        freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets > 0xFFFF)
        _exit(1);
    out.put(kMode);
    out.put(static_cast<std::uint8_t>(mode == FREEXL_BIFF_DATEMODE_1904));
    for (unsigned int i = 0; i < sheets; ++i) {
        auto index = static_cast<unsigned short>(i);
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(book, index, &name) != FREEXL_OK || !name ||
            freexl_select_active_worksheet(book, index) != FREEXL_OK ||
            freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK)
            _exit(1);
        out.put(kSheet);
        out.putBytes(name);
        rows = std::min(rows, kMaxRows);
        columns = std::min(columns, kMaxColumns);
        // FreeXL refuses cell reads on a sheet it holds no grid for: that sheet is empty.
        bool readable = true;
        for (unsigned int r = 0; r < rows && readable; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(book, r, c, &value) != FREEXL_OK) {
                    readable = false;
                    break;
                }
                putCell(out, r, c, value);
            }
        }
    }
    out.put(kEnd);
    out.flush();
    _exit(0);
}

// --- in the program -------------------------------------------------------------------------

long long nowMilliseconds() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Everything the child writes until it closes its end; false when it takes too long or says
// too much.
bool collect(int fd, QByteArray& data) {
    const long long deadline = nowMilliseconds() + kWallMilliseconds;
    char chunk[64 << 10];
    for (;;) {
        long long left = deadline - nowMilliseconds();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (static_cast<std::size_t>(data.size()) + static_cast<std::size_t>(n) > kMaxOutput)
            return false;
        data.append(chunk, n);
    }
}

class Input {
public:
    explicit Input(const QByteArray& data) : m_data(data) {}

    bool atEnd() const { return m_pos >= m_data.size(); }
    template <typename T> bool get(T& value) {
        if (m_data.size() - m_pos < qsizetype(sizeof value))
            return false;
        std::memcpy(&value, m_data.constData() + m_pos, sizeof value);
        m_pos += sizeof value;
        return true;
    }
    bool getBytes(QByteArray& bytes) {
        std::uint32_t size = 0;
        if (!get(size) || qsizetype(size) > m_data.size() - m_pos)
            return false;
        bytes = m_data.mid(m_pos, size);
        m_pos += size;
        return true;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

std::optional<Snapshot> parse(const QByteArray& data) {
    Input in(data);
    Snapshot snapshot;
    char tag = 0;
    std::uint8_t mode = 0;
    if (!in.get(tag) || tag != kMode || !in.get(mode))
        return std::nullopt;
    snapshot.date1904 = mode != 0;
    while (in.get(tag)) {
        if (tag == kEnd)
            return in.atEnd() ? std::optional(std::move(snapshot)) : std::nullopt;
        if (tag == kSheet) {
            snapshot.sheets.emplace_back();
            if (!in.getBytes(snapshot.sheets.back().name))
                return std::nullopt;
            continue;
        }
        RawCell cell;
        if (snapshot.sheets.empty() || !in.get(cell.row) || !in.get(cell.column) ||
            cell.row >= kMaxRows || cell.column >= kMaxColumns)
            return std::nullopt;
        bool ok = false;
        if (tag == kInteger) {
            cell.kind = Kind::Integer;
            ok = in.get(cell.integer);
        } else if (tag == kReal) {
            cell.kind = Kind::Real;
            ok = in.get(cell.real);
        } else if (tag == kText) {
            ok = in.get(cell.kind) && cell.kind >= Kind::Text && cell.kind <= Kind::Time &&
                 in.getBytes(cell.text);
        }
        if (!ok)
            return std::nullopt;
        snapshot.sheets.back().cells.push_back(std::move(cell));
    }
    return std::nullopt; // cut short: the child died before it had read everything
}

} // namespace

std::optional<Snapshot> read(const QByteArray& nativePath) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        runChild(nativePath.constData(), fds[1], parent);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    QByteArray data;
    bool complete = collect(fds[0], data);
    ::close(fds[0]);
    // Whatever state it is in, the child has nothing more to give.
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return complete ? parse(data) : std::nullopt;
}

} // namespace platform::xlsreader
