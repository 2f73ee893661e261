#include "matching/PreparedText.h"

// Builds one row of bit blocks for each distinct character. The first pass keys characters below
// kDirect through m_direct and counts the others. The second pass places the others in an
// open-addressed table. The last loop sets each position's bit in its character's row.
PreparedText::CharMasks::CharMasks(const Chars& chars)
{
    if (chars.empty())
        return;
    m_blocks = static_cast<int>((chars.size() + 63) / 64);
    // Keys of the directly indexed characters first, so that their indices stay below kDirect.
    size_t slotCount = 0;
    for (const uint32_t c : chars) {
        if (c >= kDirect) {
            ++slotCount;
        } else if (m_direct[c] == 0) {
            m_keys.push_back(c);
            m_direct[c] = static_cast<uint16_t>(m_keys.size());
        }
    }
    if (slotCount > 0) {
        size_t size = 8;
        // The table is sized on all occurrences rather than distinct characters, at least twice
        // that count, so it is at most half full and every probe reaches an empty slot.
        while (size < 2 * slotCount)
            size *= 2;
        m_slots.assign(size, -1);
        const size_t mask = size - 1;
        for (const uint32_t c : chars) {
            if (c < kDirect)
                continue;
            size_t slot = hashOf(c) & mask;
            while (m_slots[slot] >= 0 && m_keys[size_t(m_slots[slot])] != c)
                slot = (slot + 1) & mask;
            if (m_slots[slot] < 0) {
                m_slots[slot] = static_cast<int32_t>(m_keys.size());
                m_keys.push_back(c);
            }
        }
    }
    m_masks.assign(m_keys.size() * size_t(m_blocks), 0);
    for (size_t position = 0; position < chars.size(); ++position) {
        const uint64_t* found = find(chars[position]);
        // find cannot return null here because every character got a key; position 70 sets bit 6
        // of block 1.
        const size_t index = size_t(found - m_masks.data()) + position / 64;
        m_masks[index] |= uint64_t(1) << (position % 64);
    }
}

const uint64_t* PreparedText::CharMasks::findHashed(uint32_t c) const
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hashOf(c) & mask;; slot = (slot + 1) & mask) {
        const int32_t entry = m_slots[slot];
        if (entry < 0)
            return nullptr;
        if (m_keys[size_t(entry)] == c)
            return m_masks.data() + size_t(entry) * size_t(m_blocks);
    }
}
