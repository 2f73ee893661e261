#include "matching/PreparedText.h"

PreparedText::CharMasks::CharMasks(const Chars& chars)
{
    if (chars.empty())
        return;
    m_blocks = static_cast<int>((chars.size() + 63) / 64);
    size_t slotCount = 8;
    while (slotCount < 2 * chars.size())
        slotCount *= 2;
    m_slots.assign(slotCount, -1);
    const size_t mask = slotCount - 1;
    for (size_t position = 0; position < chars.size(); ++position) {
        const uint32_t c = chars[position];
        size_t slot = hashOf(c) & mask;
        while (m_slots[slot] >= 0 && m_keys[size_t(m_slots[slot])] != c)
            slot = (slot + 1) & mask;
        if (m_slots[slot] < 0) {
            m_slots[slot] = static_cast<int32_t>(m_keys.size());
            m_keys.push_back(c);
            m_masks.resize(m_masks.size() + size_t(m_blocks), 0);
        }
        m_masks[size_t(m_slots[slot]) * size_t(m_blocks) + position / 64] |= uint64_t(1) << (position % 64);
    }
}
