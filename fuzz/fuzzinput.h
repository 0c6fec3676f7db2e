#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Takes a fuzzer's input apart: small numbers and length-prefixed pieces from the front, the
// rest as a whole. Runs out gracefully: past the end every number is 0 and every piece empty.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_data(reinterpret_cast<const char*>(data)), m_size(size) {}

    std::uint8_t byte() { return m_pos < m_size ? std::uint8_t(m_data[m_pos++]) : 0; }
    // A piece of at most max bytes, its length taken from one byte.
    QByteArray piece(std::size_t max = 255) {
        std::size_t n = byte();
        n = n > max ? max : n;
        n = n > m_size - m_pos ? m_size - m_pos : n;
        QByteArray p(m_data + m_pos, qsizetype(n));
        m_pos += n;
        return p;
    }
    QByteArray rest() {
        QByteArray r(m_data + m_pos, qsizetype(m_size - m_pos));
        m_pos = m_size;
        return r;
    }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Stops the run with a message when an invariant does not hold; libFuzzer and the replay
// driver both see the abort.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
