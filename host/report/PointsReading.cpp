// How the points file is read: line by line, or in blocks of whole lines on several threads.
#include "host/report/PointsFile.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/io/CsvTable.h"
#include "host/io/LineReader.h"
#include "host/io/TextLines.h"
#include "host/platform/UsableProcessors.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

constexpr const char* kRowsNoun = "points";
constexpr std::size_t kDefaultBlockSize = 256 * 1024;
constexpr unsigned kMaxDefaultWorkers = 4;
constexpr std::size_t kDefaultSequentialUpTo = 128 * 1024;
/// Blocks in flight per worker: one being parsed, one parsed and waiting to be taken.
constexpr std::size_t kBlocksPerWorker = 2;

/// The point of a row with the header's columns; `rows` names the line of a failure.
CalibrationPoint ReadPoint(const CsvRows& rows, const CsvFields& fields, std::size_t line) {
  rows.ExpectColumns(fields);
  CalibrationPoint point;
  point.line = line;
  point.raw = rows.Number(fields, 0, "raw value");
  point.referenceMass = rows.Number(fields, 1, "reference mass");
  if (!(point.referenceMass > 0.0)) {
    rows.Fail("the reference mass " + QuoteForMessage(fields.field[1]) + " is not positive");
  }
  return point;
}

/// A failure of a line of a block: the message, without the file and the line.
struct BlockFailure {
  std::string message;
};

/// The header's rules, for the lines of a block: failures are thrown as BlockFailure.
class BlockRows final : public CsvRows {
 public:
  explicit BlockRows(const CsvRows& header) : CsvRows(header) {}

 private:
  void Throw(const std::string& message) const override { throw BlockFailure{message}; }
};

/// What parsing a block gave.
struct BlockResult {
  std::vector<CalibrationPoint> points;  // lines counted from 1 at the block's first line
  std::size_t lineCount = 0;             // lines of the block, up to the failed one
  std::size_t failedLine = 0;            // the first line that failed; 0 for none
  bool outOfMemory = false;              // the failure: memory ran out (no message)
  std::string failure;                   // the failure's message
};

/// Parses the lines of `text` by `rows`, up to the first one that fails.
void ParseBlock(const BlockRows& rows, std::string_view text, BlockResult& result) {
  result.points.clear();
  result.failedLine = 0;
  result.outOfMemory = false;
  result.failure.clear();
  TextLines lines(text);
  std::string_view line;
  CsvFields fields;
  std::size_t number = 0;
  try {
    while (lines.Next(line)) {
      ++number;
      if (line.size() > kMaxLineLength) rows.Fail(LongLineMessage());
      if (rows.ReadLine(line, fields)) result.points.push_back(ReadPoint(rows, fields, number));
    }
  } catch (BlockFailure& failure) {
    result.failedLine = number;
    result.failure.swap(failure.message);
  } catch (const std::bad_alloc&) {
    result.failedLine = number;
    result.outOfMemory = true;
  }
  result.lineCount = number;
}

/// Where the text may be cut: after its last line end, but before a '\r' that ends it (the
/// start of a "\r\n" whose '\n' is still to come); 0 when there is none at or after `from`.
std::size_t AfterLastLineEnd(std::string_view text, std::size_t from) {
  std::size_t end = text.size();
  if (end != 0 && text[end - 1] == '\r') --end;
  while (end > from && text[end - 1] != '\n' && text[end - 1] != '\r') --end;
  return end > from ? end : 0;
}

/// The length of the start of a line without its line end: all of it, but a '\r' last.
std::size_t UnfinishedLineLength(std::string_view start) {
  return start.size() - (!start.empty() && start.back() == '\r' ? 1 : 0);
}

/// The capacity a vector grown point after point has once it holds `count`, from `capacity`.
std::size_t GrownCapacity(std::size_t capacity, std::size_t count) {
  if (capacity >= count) return capacity;
  capacity = std::max<std::size_t>(capacity, 1);
  while (capacity < count) capacity *= 2;
  return capacity;
}

/// Keeps the points read as the columns of a report's table, in file order.
class PointTableSink {
 public:
  explicit PointTableSink(PointTable& table) : m_table(table) {}
  void Add(const CalibrationPoint& point) {
    m_table.AddRead(point.raw, point.referenceMass, point.line);
  }
  /// Adds the points of a block whose lines are `lineOffset` further on in the text. The columns
  /// grow as point after point would grow them; `outOfMemoryLine` is set to the line of the point
  /// that would not fit.
  void AddBlock(const std::vector<CalibrationPoint>& points, std::size_t lineOffset,
                std::size_t& outOfMemoryLine) {
    const std::size_t room = m_table.raws.capacity() - m_table.raws.size();
    if (room < points.size()) {
      outOfMemoryLine = lineOffset + points[room].line;
      const std::size_t capacity =
          GrownCapacity(m_table.raws.capacity(), m_table.size() + points.size());
      m_table.raws.reserve(capacity);
      m_table.referenceMasses.reserve(capacity);
    }
    for (const CalibrationPoint& point : points) {
      m_table.AddRead(point.raw, point.referenceMass, lineOffset + point.line);
    }
  }
  /// Room for `count` points in both columns, if there is memory for it (a hint: without, the
  /// columns grow as they would).
  void ReserveFor(std::size_t count) {
    try {
      m_table.raws.reserve(count);
      m_table.referenceMasses.reserve(count);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }
  void Release() { m_table = PointTable(); }

 private:
  PointTable& m_table;
};

/// One reading of the rows after the header in blocks. The calling thread fills block after
/// block from the source; workers parse them; the caller takes each block's points in order.
/// Block b goes into slot b % slots, which the caller refills only after taking block
/// b - slots, the one it held. The destructor stops and joins the workers, also when the caller
/// leaves by an exception.
class BlockRun {
 public:
  /// `outOfMemoryLine` is kept at the line a lack of memory is to be reported at.
  BlockRun(CsvTableReader& table, const PointsReadingPlan& plan, std::uint64_t sizeHint,
           std::size_t& outOfMemoryLine)
      : m_table(table),
        m_sizeHint(sizeHint),
        m_rows(table),
        m_blockSize(std::max<std::size_t>(plan.blockSize, 1)),
        m_slots(std::max<std::size_t>(plan.workers * kBlocksPerWorker, 1)),
        m_linesTaken(table.LineNumber()),
        m_outOfMemoryLine(outOfMemoryLine) {
    m_outOfMemoryLine = m_linesTaken;
    m_carry.reserve(kMaxLineLength + 1);
  }
  BlockRun(const BlockRun&) = delete;
  BlockRun& operator=(const BlockRun&) = delete;
  ~BlockRun() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_blockSubmitted.notify_all();
    for (std::thread& worker : m_workers) worker.join();
  }

  /// Starts up to `workers` threads; with none (the system has no more), the caller parses.
  void Start(unsigned workers) {
    try {
      for (unsigned i = 0; i < workers; ++i) m_workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // The workers that started do the work.
    }
  }

  /// Adds the rows' points to `sink`; throws DataError for the first failure.
  template <class Sink>
  void Read(Sink& sink) {
    std::size_t filled = 0;
    std::size_t taken = 0;
    while (!m_textEnded) {
      if (filled >= m_slots.size()) Take(taken++, sink);
      Slot& slot = m_slots[filled % m_slots.size()];
      Fill(slot);
      if (slot.size == 0) break;
      if (m_workers.empty()) {
        ParseBlock(m_rows, std::string_view(slot.text.get(), slot.size), slot.result);
        slot.parsed = true;
      } else {
        {
          const std::lock_guard<std::mutex> lock(m_mutex);
          m_submitted = filled + 1;
        }
        m_blockSubmitted.notify_one();
      }
      ++filled;
    }
    while (taken < filled) Take(taken++, sink);
    if (m_readFailure) std::rethrow_exception(m_readFailure);
  }

 private:
  struct Slot {
    std::unique_ptr<char[]> text;
    std::size_t capacity = 0;
    std::size_t size = 0;
    BlockResult result;
    bool parsed = false;  // the worker is done with it, the caller has not taken it yet
  };

  /// Makes room for `size` bytes in the slot, keeping those it holds.
  static void Reserve(Slot& slot, std::size_t size) {
    if (slot.capacity >= size) return;
    std::unique_ptr<char[]> text(new char[size]);  // not zeroed: only bytes read are looked at
    if (slot.size != 0) std::memcpy(text.get(), slot.text.get(), slot.size);
    slot.text = std::move(text);
    slot.capacity = size;
  }

  /// Fills `slot` with the next block: the unfinished line of the block before, then up to
  /// m_blockSize bytes more of the source, cut after the last line end (the rest starts the
  /// next block). A block without a line end takes more, until its line is known to be too long.
  /// Sets m_textEnded at the end of the source, after a failure of the source, or when an
  /// unfinished line is too long (the block's last line then, and its parse names it).
  void Fill(Slot& slot) {
    slot.size = 0;
    Reserve(slot, m_carry.size() + m_blockSize);
    std::memcpy(slot.text.get(), m_carry.data(), m_carry.size());
    slot.size = m_carry.size();
    m_carry.clear();
    std::size_t target = slot.size + m_blockSize;
    std::size_t searched = 0;  // bytes of the slot without a line end (but a '\r' last)
    for (;;) {
      try {
        while (slot.size < target) {
          const std::size_t count =
              m_table.ReadRest(slot.text.get() + slot.size, target - slot.size);
          if (count == 0) {
            m_textEnded = true;
            return;
          }
          slot.size += count;
        }
      } catch (...) {
        // Thrown once the lines read before it are taken, as reading line by line would.
        m_readFailure = std::current_exception();
      }
      const std::string_view text(slot.text.get(), slot.size);
      const std::size_t cut = AfterLastLineEnd(text, searched);
      const std::string_view rest = text.substr(cut);
      if (UnfinishedLineLength(rest) > kMaxLineLength) {
        m_textEnded = true;
        return;
      }
      if (m_readFailure) {
        slot.size = cut;
        m_textEnded = true;
        return;
      }
      if (cut != 0) {
        m_carry.assign(rest.data(), rest.size());
        slot.size = cut;
        return;
      }
      searched = slot.size != 0 ? slot.size - 1 : 0;
      target = slot.size + m_blockSize;
      Reserve(slot, target);
    }
  }

  /// Waits for block `block` to be parsed and takes it: its failure, or its points.
  template <class Sink>
  void Take(std::size_t block, Sink& sink) {
    Slot& slot = m_slots[block % m_slots.size()];
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_blockParsed.wait(lock, [&] { return slot.parsed; });
      slot.parsed = false;  // the slot is the caller's until it submits it again
    }
    const BlockResult& result = slot.result;
    if (result.failedLine != 0) {
      const std::size_t line = m_linesTaken + result.failedLine;
      if (result.outOfMemory) {
        m_outOfMemoryLine = line;
        throw std::bad_alloc();
      }
      m_table.FailAt(line, result.failure);
    }
    if (block == 0) ReserveFromFirstBlock(slot, sink);
    sink.AddBlock(result.points, m_linesTaken, m_outOfMemoryLine);
    m_linesTaken += result.lineCount;
    m_outOfMemoryLine = m_linesTaken;
  }

  /// Where the source's size is known, room for as many points as the first block's points per
  /// byte give over the whole source (and a tenth more), so that the columns are not copied
  /// while they grow to hold a large file; never more than a point per four bytes, the shortest
  /// line a point can have ("1,1" and its line end). The margin is for lines that differ in
  /// length along the file: on the benchmark's 1e6 points the first block's lines are 2.8 %
  /// longer than the file's on average, and a margin of 2 % left the columns to be doubled and
  /// copied for the last 1.2 % of the points (16 MB copied, 3,700 pages touched once more). Room
  /// reserved and never written costs address space only: pages are backed once written.
  template <class Sink>
  void ReserveFromFirstBlock(const Slot& slot, Sink& sink) const {
    constexpr double kMargin = 1.10;
    constexpr std::uint64_t kShortestPointLine = 4;
    const std::size_t points = slot.result.points.size();
    if (m_sizeHint <= slot.size || points == 0 || slot.size == 0) return;
    const double estimate = static_cast<double>(points) * kMargin *
                            (static_cast<double>(m_sizeHint) / static_cast<double>(slot.size));
    // Past some billions of points the columns grow as they would without a size.
    constexpr double kMostReserved = 4294967296.0;
    const double most =
        std::min(static_cast<double>(m_sizeHint / kShortestPointLine), kMostReserved);
    sink.ReserveFor(static_cast<std::size_t>(std::min(estimate, most)));
  }

  void Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_blockSubmitted.wait(lock, [&] { return m_stop || m_next < m_submitted; });
      if (m_stop) return;
      Slot& slot = m_slots[m_next++ % m_slots.size()];
      lock.unlock();
      ParseBlock(m_rows, std::string_view(slot.text.get(), slot.size), slot.result);
      lock.lock();
      slot.parsed = true;
      m_blockParsed.notify_one();  // only the caller waits for parsed blocks
    }
  }

  CsvTableReader& m_table;
  const std::uint64_t m_sizeHint;  // the source's size, 0 when unknown
  const BlockRows m_rows;
  const std::size_t m_blockSize;
  std::vector<Slot> m_slots;
  std::string m_carry;               // the unfinished line at the end of the last block
  bool m_textEnded = false;          // no block follows the last one filled
  std::exception_ptr m_readFailure;  // the source failed after the last block filled
  std::size_t m_linesTaken;          // lines before the next block to take
  std::size_t& m_outOfMemoryLine;
  std::vector<std::thread> m_workers;

  std::mutex m_mutex;
  std::condition_variable m_blockSubmitted;  // a block to parse, or a stop: the workers wait
  std::condition_variable m_blockParsed;     // a block parsed: the caller waits
  std::size_t m_submitted = 0;               // blocks the caller has filled
  std::size_t m_next = 0;                    // the next block a worker takes
  bool m_stop = false;
};

/// The points of the text of `source`, by `plan`, into `sink`.
template <class Sink>
void ReadWithPlan(ByteSource& source, const std::string& sourceName, const PointsReadingPlan& plan,
                  Sink& sink) {
  CsvTableReader table(source, sourceName);
  std::size_t outOfMemoryLine = 0;  // 0: the line the table read last
  try {
    table.ReadHeader({{"raw", "reference"}}, kRowsNoun, CsvColumns::kNumbers);
    if ((plan.workers == 0 && !plan.callerParsesBlocks) || table.ReadAhead(plan.sequentialUpTo)) {
      CsvFields fields;
      while (table.NextRow(fields)) sink.Add(ReadPoint(table, fields, table.LineNumber()));
    } else {
      BlockRun run(table, plan, source.SizeHint(), outOfMemoryLine);
      run.Start(plan.workers);
      run.Read(sink);
    }
  } catch (const std::bad_alloc&) {
    // What was read is given back before the message is made.
    sink.Release();
    table.FailAt(outOfMemoryLine != 0 ? outOfMemoryLine : table.LineNumber(),
                 OutOfMemoryMessage(kRowsNoun));
  }
}

}  // namespace

PointsReadingPlan DefaultPointsReadingPlan() {
  const unsigned hardware = Platform::UsableProcessorCount();
  PointsReadingPlan plan;
  plan.blockSize = kDefaultBlockSize;
  plan.workers = hardware >= 2 ? std::min(hardware, kMaxDefaultWorkers) : 0;
  plan.callerParsesBlocks = true;
  plan.sequentialUpTo = kDefaultSequentialUpTo;
  return plan;
}

PointTable ReadPoints(ByteSource& source, const std::string& sourceName,
                      const PointsReadingPlan& plan) {
  PointTable table;
  PointTableSink sink(table);
  ReadWithPlan(source, sourceName, plan, sink);
  return table;
}

}  // namespace Tavix::Host
