#include "platform/workbook/xlsreader.h"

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
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform::xlsreader {
namespace {

// FreeXL reads the whole file at open, every sheet of it, and trusts it: it allocates every
// sheet's declared grid in full (a 6 KB file can ask for gigabytes), renders each date by stepping
// a day at a time from 1900 (one cell can cost seconds), and walks sector chains without guarding
// against cycles. So it is handed a private copy of the file in which every sheet but the one
// asked for is blanked out (see keepOnly), and it runs in a child that gets room for a master
// sheet far larger than any master workbook has, and no more.
constexpr rlim_t kMemoryBudget = 128u << 20; // beyond what the child starts with
constexpr rlim_t kCpuSeconds = 2;
constexpr int kWallMilliseconds = 5000; // for a child stalled without using the processor
constexpr std::size_t kMaxOutput = 16u << 20;
// The grid a cell can be addressed in; FreeXL may declare more, nobody can ask for it.
constexpr unsigned int kMaxRows = 65536;
constexpr unsigned short kMaxColumns = 256;
constexpr std::size_t kMaxFileBytes = 16u << 20; // as platform/workbook lets through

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
    rlimit nothing{0, 0};
    if (::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0 ||
        ::setrlimit(RLIMIT_CORE, &nothing) != 0)
        _exit(1);
}

// --- one sheet out of the file, in the child ------------------------------------------------

// The whole file, or nothing when it cannot be read or has grown past what is read.
bool slurp(const char* path, std::string& bytes) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char chunk[64 << 10];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            ::close(fd);
            return n == 0;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

std::uint32_t le16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t le32(const std::string& b, std::size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// The Workbook stream of a compound file, as FreeXL finds it, by where each of its bytes lies in
// the file.
class Stream {
public:
    // False for anything but a compound file whose Workbook stream lies in whole sectors.
    bool locate(const std::string& file) {
        static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (file.size() < 512 || file.compare(0, 8, kSignature, 8) != 0)
            return false;
        m_sectorSize = le16(file, 0x1E) == 12 ? 4096 : 512;
        m_sectors = file.size() / m_sectorSize - 1; // the header fills the first
        if (!readFat(file))
            return false;
        // FreeXL looks for the stream in the first sector of the directory only.
        std::size_t directory = 0;
        if (!offsetOf(le32(file, 0x30), directory))
            return false;
        for (std::size_t entry = 0; entry < m_sectorSize / 128; ++entry) {
            const std::size_t at = directory + entry * 128;
            if (!named(file, at, u"Workbook") && !named(file, at, u"Book"))
                continue;
            m_size = le32(file, at + 0x78);
            // A stream up to the cut-off lives in the mini stream; FreeXL then reads it whole.
            // Without a mini FAT, FreeXL has no cut-off.
            const std::uint32_t cutOff = le32(file, 0x40) > 0 ? le32(file, 0x38) : 0;
            if (m_size <= cutOff || m_size > file.size())
                return false;
            return chain(le32(file, at + 0x74), (m_size + m_sectorSize - 1) / m_sectorSize);
        }
        return false;
    }

    std::size_t size() const { return m_size; }
    std::size_t filePosition(std::size_t at) const {
        return (m_chain[at / m_sectorSize] + 1) * m_sectorSize + at % m_sectorSize;
    }

private:
    bool offsetOf(std::uint32_t sector, std::size_t& at) const {
        if (sector >= m_sectors)
            return false;
        at = (std::size_t(sector) + 1) * m_sectorSize;
        return true;
    }

    // The FAT as FreeXL gathers it: the sectors the header names, then those the DIFAT names.
    bool readFat(const std::string& file) {
        constexpr std::uint32_t kUnused = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE;
        const std::size_t perSector = m_sectorSize / 4;
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < 109; ++i)
            if (std::uint32_t sector = le32(file, 0x4C + 4 * i); sector != kUnused)
                fatSectors.push_back(sector);
        std::uint32_t difat = le32(file, 0x44);
        const std::uint32_t difatSectors = le32(file, 0x48);
        for (std::uint32_t hop = 0; hop < difatSectors; ++hop) {
            std::size_t at = 0;
            if (hop > m_sectors || !offsetOf(difat, at))
                return false;
            for (std::size_t i = 0; i + 1 < perSector; ++i) {
                const std::uint32_t sector = le32(file, at + 4 * i);
                if (sector == kEndOfChain)
                    break;
                if (sector != kUnused)
                    fatSectors.push_back(sector);
            }
            difat = le32(file, at + 4 * (perSector - 1));
        }
        if (fatSectors.size() > m_sectors)
            return false;
        for (std::uint32_t sector : fatSectors) {
            std::size_t at = 0;
            if (!offsetOf(sector, at))
                return false;
            for (std::size_t i = 0; i < perSector; ++i)
                m_fat.push_back(le32(file, at + 4 * i));
        }
        return true;
    }

    // The first `length` sectors of the chain from sector; false for a chain that ends sooner or
    // leaves the file. A chain that runs in a circle gives what FreeXL reads from it too.
    bool chain(std::uint32_t sector, std::size_t length) {
        while (m_chain.size() < length) {
            if (sector >= m_sectors || sector >= m_fat.size())
                return false;
            m_chain.push_back(sector);
            sector = m_fat[sector];
        }
        return true;
    }

    static bool named(const std::string& file, std::size_t at, std::u16string_view name) {
        const std::size_t bytes = le16(file, at + 0x40);
        if (bytes != (name.size() + 1) * 2)
            return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (le16(file, at + 2 * i) != name[i])
                return false;
        return true;
    }

    std::size_t m_sectorSize = 512;
    std::size_t m_sectors = 0;
    std::size_t m_size = 0;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_chain;
};

enum : std::uint32_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kBoundSheet = 0x0085,
    kDimension = 0x0200,
    kIgnored = 0x0FFF,
};
constexpr std::uint32_t kMaxRecord = 8224;

struct Record {
    std::size_t at;
    std::uint32_t type, size;
};

// The nesting of BOF and EOF records: the first substream is the workbook's own, then one per
// sheet.
struct Nesting {
    enum Step { Inside, Opens, Closes };
    int depth = 0;
    int substreams = 0;
    // Whether a record of type opens a substream, closes one, or lies inside.
    Step follow(std::uint32_t type) {
        if (type == kBof && depth++ == 0) {
            ++substreams;
            return Opens;
        }
        if (type == kEof && depth > 0 && --depth == 0)
            return Closes;
        return Inside;
    }
};

// The records of a Workbook stream as far as FreeXL reads them, where the workbook says each
// sheet starts, and where each substream does start.
struct Records {
    std::vector<Record> all;
    std::vector<std::uint32_t> sheetOffsets;
    std::vector<std::size_t> starts;
};

Records readRecords(const std::string& bytes) {
    Records records;
    Nesting nesting;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        const std::uint32_t type = le16(bytes, at), size = le16(bytes, at + 2);
        if ((type == 0 && size == 0) || size > kMaxRecord || at + 4 + size > bytes.size())
            break; // where FreeXL stops reading too
        records.all.push_back({at, type, size});
        if (nesting.follow(type) == Nesting::Opens)
            records.starts.push_back(at);
        else if (type == kBoundSheet && nesting.substreams == 1 && nesting.depth == 1 && size >= 4)
            records.sheetOffsets.push_back(le32(bytes, at + 4));
        at += 4 + size;
    }
    return records;
}

// Blanks, in file, the records inside every sheet's substream but the one starting at kept.
void blankSheets(std::string& file, const Stream& stream, const std::vector<Record>& records,
                 std::size_t kept) {
    Nesting nesting;
    bool blank = false;
    for (const Record& r : records) {
        const Nesting::Step step = nesting.follow(r.type);
        if (step == Nesting::Opens)
            blank = nesting.substreams > 1 && r.at != kept; // the first is the workbook's own
        if (!blank || step != Nesting::Inside)
            continue;
        if (r.type == kDimension && nesting.depth == 1) {
            // An empty grid: without one, FreeXL would give the sheet a grid after reading,
            // and by a fault of its own take it from the last sheet's.
            for (std::size_t i = 0; i < r.size; ++i)
                file[stream.filePosition(r.at + 4 + i)] = 0;
        } else {
            file[stream.filePosition(r.at)] = char(kIgnored & 0xFF);
            file[stream.filePosition(r.at + 1)] = char(kIgnored >> 8);
        }
    }
}

// Blanks out, in a compound file's Workbook stream, the records of every sheet but the one FreeXL
// numbers `sheet` (of every sheet when sheet is negative): each keeps its BOF and EOF records, so
// FreeXL still lists it, and an empty grid; its other records get a type FreeXL passes over, so
// FreeXL holds no cells and renders no dates of it. A file not laid out as expected (no compound
// file, a Workbook stream in the mini stream, a sheet not found where the workbook puts it) is
// left as it is; FreeXL then reads it whole, within the same limits.
void keepOnly(std::string& file, int sheet) {
    Stream stream;
    if (!stream.locate(file))
        return;
    std::string bytes(stream.size(), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = file[stream.filePosition(i)];
    const Records records = readRecords(bytes);
    std::size_t kept = bytes.size();
    if (sheet >= 0) {
        if (std::size_t(sheet) >= records.sheetOffsets.size())
            return;
        kept = records.sheetOffsets[std::size_t(sheet)];
        if (std::find(records.starts.begin() + 1, records.starts.end(), kept) ==
            records.starts.end())
            return;
    }
    blankSheets(file, stream, records.all, kept);
}

// The file as FreeXL is to see it, in memory: the path to open, or empty when that fails.
std::string prepare(const char* path, int sheet) {
    std::string file;
    if (!slurp(path, file))
        return {};
    keepOnly(file, sheet);
    int fd = ::memfd_create("workbook", MFD_CLOEXEC);
    if (fd < 0)
        return {};
    for (std::size_t done = 0; done < file.size();) {
        ssize_t n = ::write(fd, file.data() + done, file.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        done += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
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

[[noreturn]] void runChild(const char* path, int sheet, int fd, pid_t parent) {
    confine(parent);
    const std::string copy = prepare(path, sheet);
    // From here on no file is ever written, the workbook least of all.
    rlimit nothing{0, 0};
    if (copy.empty() || ::setrlimit(RLIMIT_FSIZE, &nothing) != 0)
        _exit(1);
    const void* book = nullptr;
    if (freexl_open(copy.c_str(), &book) != FREEXL_OK)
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
        if (freexl_get_worksheet_name(book, index, &name) != FREEXL_OK || !name)
            _exit(1);
        out.put(kSheet);
        out.putBytes(name);
        if (static_cast<int>(i) != sheet)
            continue;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(book, index) != FREEXL_OK ||
            freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK)
            _exit(1);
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

std::optional<Snapshot> read(const QByteArray& nativePath, int sheet) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        runChild(nativePath.constData(), sheet, fds[1], parent);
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
