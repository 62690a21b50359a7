// The table's error as a function of one free entry's colour x, the other entries held:
// the cells off that entry's row and column keep their ideal colours, so they are
// grouped by ideal colour once, each group with the entry nearest to it among the
// others and that entry's error; x takes a group over when it is nearer than that entry
// by the metric (or as near, at a lower index). The cells of the entry's own row and
// column blend x itself and are searched afresh for each x.
#include "judging/palette_suggestions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "colour/colour_difference.h"
#include "colour/colour_space.h"
#include "colour/metric_distance.h"
#include "colour/nearest_search.h"

namespace {

constexpr int colour_cells = 64 * 64 * 64;

// A colour of 6-bit components as a place among all of them.
int cell_of(PaletteColor c) {
    return (c.red << 12) | (c.green << 6) | c.blue;
}

// A colour as one number, in the order of its components; the same order as cell_of's.
int key_of(PaletteColor c) {
    return (c.red << 16) | (c.green << 8) | c.blue;
}

struct IdealGroup {
    PaletteColor ideal;
    LabColour lab;
    int weight;             // cells with this ideal colour
    int nearest;            // the entry chosen without the free one
    double distance;        // by the metric, from the ideal colour to it
    double error;           // CIEDE2000 between the ideal colour and it
};

// What the whole search keeps of every colour met as an ideal colour: its CIELAB
// coordinates, once found, and its error against the last entry colour it was measured
// against; the entry nearest to it in the last slot's search that looked for one; the
// entry nearest to it among all that may be chosen, with its distance by the metric, as
// the palette was after a number of its changes; and its group while the cells of one
// slot are grouped. Of 6-bit colours in tables of all of them; of 8-bit ones, too many
// for that, of those met.
struct IdealMemory {
    LabColour lab;
    double squared_error;  // ciede2000_squared
    double full_distance;
    PaletteColor error_against;
    bool lab_known, error_known, full_known;
    std::int16_t nearest, full_nearest;
    std::uint32_t nearest_search;  // the slot's search that found it, from 1
    std::uint32_t full_changes;    // how many of the palette's changes it knows
    int group;                     // of 8-bit colours
};

struct SuggestionMemory {
    explicit SuggestionMemory(const NearestRules& given_rules) : rules(given_rules) {
        if (!rules.eight_bit) {
            group_of_cell.assign(colour_cells, -1);
            ideals.resize(colour_cells);
        }
    }

    // The group of the cells whose ideal colour is `ideal`, -1 for none.
    int& group(PaletteColor ideal) {
        if (!rules.eight_bit)
            return group_of_cell[static_cast<std::size_t>(cell_of(ideal))];
        return memory_of(ideal).group;
    }

    const LabColour& lab(IdealMemory& m, PaletteColor ideal) {
        if (!m.lab_known) {
            m.lab = lab_at_precision(&rules, ideal);
            m.lab_known = true;
        }
        return m.lab;
    }

    // CIEDE2000 between `ideal` and `entry` (whose CIELAB is `entry_lab`), squared: the
    // distance by the ciede2000 metric too.
    double squared_error(IdealMemory& m, PaletteColor ideal, PaletteColor entry, const LabColour& entry_lab) {
        if (!m.error_known || key_of(m.error_against) != key_of(entry)) {
            m.squared_error = ciede2000_squared(lab(m, ideal), entry_lab);
            m.error_against = entry;
            m.error_known = true;
        }
        return m.squared_error;
    }
    double error(IdealMemory& m, PaletteColor ideal, PaletteColor entry, const LabColour& entry_lab) {
        return std::sqrt(squared_error(m, ideal, entry, entry_lab));
    }

    // A number for a slot's search, that no other has had.
    std::uint32_t new_search() { return ++searches; }

    // An entry that may be chosen has a new colour.
    void entry_changed(int entry, PaletteColor colour) {
        if (!rules.excluded[entry])
            changes.push_back({entry, metric_point(&rules, colour), lab_at_precision(&rules, colour)});
    }

    // The distance by the metric from `ideal` to a colour of these point and CIELAB
    // coordinates, computed as the search computes it, when it may be no more than
    // `limit`; above `limit` otherwise.
    double distance(IdealMemory& m, PaletteColor ideal, const MetricPoint& point, const LabColour& colour_lab,
                    double limit) {
        if (rules.metric != metric_ciede2000)
            return point_distance(metric_adds_absolutes(rules.metric), point, metric_point(&rules, ideal));
        const LabColour& ideal_lab = lab(m, ideal);
        const double bound = ciede2000_bound_below(ideal_lab, colour_lab);
        return bound > limit ? bound : ciede2000_squared(ideal_lab, colour_lab);
    }

    // The entry nearest to `ideal` among all that may be chosen in the palette as it is
    // now, into m.full_nearest, from what m knew and the changes since: false when it is
    // not known (never found, or its entry has changed since).
    bool full_nearest(IdealMemory& m, PaletteColor ideal) {
        if (!m.full_known)
            return false;
        for (; m.full_changes < changes.size(); ++m.full_changes) {
            const Change& change = changes[m.full_changes];
            if (change.entry == m.full_nearest) {
                m.full_known = false;
                return false;
            }
            const double d = distance(m, ideal, change.point, change.lab, m.full_distance);
            if (d < m.full_distance || (d == m.full_distance && change.entry < m.full_nearest)) {
                m.full_nearest = static_cast<std::int16_t>(change.entry);
                m.full_distance = d;
            }
        }
        return true;
    }

    // m.full_nearest found in the palette as it is now.
    void found_full_nearest(IdealMemory& m, int entry, double entry_distance) {
        m.full_known = true;
        m.full_nearest = static_cast<std::int16_t>(entry);
        m.full_distance = entry_distance;
        m.full_changes = static_cast<std::uint32_t>(changes.size());
    }

    IdealMemory& memory_of(PaletteColor ideal) {
        if (!rules.eight_bit)
            return ideals[static_cast<std::size_t>(cell_of(ideal))];
        const auto [place, met_first] = ideals_met.try_emplace(key_of(ideal));
        if (met_first)
            place->second.group = -1;
        return place->second;
    }

private:
    struct Change {
        int entry;
        MetricPoint point;
        LabColour lab;
    };

    NearestRules rules;
    std::uint32_t searches = 0;
    std::vector<Change> changes;
    std::vector<int> group_of_cell;
    std::vector<IdealMemory> ideals;
    std::unordered_map<int, IdealMemory> ideals_met;
};

class SlotSearch {
public:
    SlotSearch(const Palette& palette, std::int16_t count, const BlendRules& rules, int slot, SuggestionMemory& memory)
        : palette_(palette), count_(count), rules_(rules), slot_(slot), others_(rules.nearest), memory_(memory) {
        const int top = largest_component_of(&rules.nearest);
        for (int a = 0; a <= top; ++a)
            for (int b = 0; b <= top; ++b)
                blend_[a][b] = blended_component(&rules, a, b);
        others_.excluded[slot] = true;
        others_left_ = exclusion_leaves(others_);
        prepare_nearest_search(&others_search_, &palette_, count_, &others_);
        slot_chosen_ = !rules.nearest.excluded[slot];
        for (int e = 0; e < count; ++e) {
            entry_lab_[e] = lab_at_precision(&rules.nearest, palette.colors[e]);
            entry_point_[e] = metric_point(&rules.nearest, palette.colors[e]);
        }
        group_cells();
    }

    // The largest component of the rules' precision.
    int largest_component() const { return largest_component_of(&rules_.nearest); }

    // The summed error of every cell of the table with x at the slot.
    double total(PaletteColor x) {
        palette_.colors[slot_] = x;
        const LabColour lab = lab_at_precision(&rules_.nearest, x);
        double sum = fixed_total_;
        if (slot_chosen_) {
            // The groups x takes over, found first in a loop the compiler vectorises, in
            // the boxes whose groups x may be nearer to than their entries are.
            taken_.clear();
            if (ciede2000_) {
                add_ciede2000_takeover(lab, sum);
            } else {
                const MetricPoint p = metric_point(&rules_.nearest, x);
                for (const GroupBox& box : boxes_) {
                    const double gx = std::max({0.0, box.low.x - p.x, p.x - box.high.x});
                    const double gy = std::max({0.0, box.low.y - p.y, p.y - box.high.y});
                    const double gz = std::max({0.0, box.low.z - p.z, p.z - box.high.z});
                    if ((absolutes_ ? gx + gy + gz : (gx * gx + gy * gy) + gz * gz) > box.farthest)
                        continue;
                    for (std::size_t g = box.first; g < box.end; ++g) {
                        const double dx = xs_[g] - p.x, dy = ys_[g] - p.y, dz = zs_[g] - p.z;
                        const double d =
                            absolutes_ ? std::fabs(dx) + std::fabs(dy) + std::fabs(dz) : (dx * dx + dy * dy) + dz * dz;
                        if (d < distances_[g] || (d == distances_[g] && slot_ < groups_[g].nearest))
                            taken_.push_back(static_cast<std::uint32_t>(g));
                    }
                }
                for (const std::uint32_t g : taken_)
                    sum += groups_[g].weight * (ciede2000(groups_[g].lab, lab) - groups_[g].error);
            }
        }
        const bool symmetric = blend_is_symmetric(&rules_);
        for (int other = 0; other < count_; ++other) {
            if (other == slot_) {
                if (diagonal_is_searched(&rules_))
                    sum += cell_error(blend(x, x), x, lab);
                continue;
            }
            const PaletteColor o = palette_.colors[other];
            if (symmetric) {
                sum += 2 * cell_error(blend(x, o), x, lab);
            } else {
                sum += cell_error(blend(x, o), x, lab);
                sum += cell_error(blend(o, x), x, lab);
            }
        }
        return sum;
    }

    // The ideal colours the table misses most: the `most` of the largest summed error
    // (weight x error), then as many of the largest error of a cell, each once.
    std::vector<PaletteColor> worst_ideals(int most) const {
        std::vector<const IdealGroup*> by_sum, by_cell;
        for (const IdealGroup& group : groups_) {
            by_sum.push_back(&group);
            by_cell.push_back(&group);
        }
        const auto kept = std::min<std::size_t>(groups_.size(), static_cast<std::size_t>(most));
        const auto first = [kept](std::vector<const IdealGroup*>& order, auto measure) {
            std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                              [&](const IdealGroup* a, const IdealGroup* b) {
                                  const double ma = measure(a), mb = measure(b);
                                  return ma != mb ? ma > mb : key_of(a->ideal) < key_of(b->ideal);
                              });
        };
        first(by_sum, [](const IdealGroup* g) { return g->weight * g->error; });
        first(by_cell, [](const IdealGroup* g) { return g->error; });
        std::vector<PaletteColor> ideals;
        for (const auto* order : {&by_sum, &by_cell})
            for (std::size_t k = 0; k < kept; ++k) {
                const PaletteColor ideal = (*order)[k]->ideal;
                if (std::none_of(ideals.begin(), ideals.end(), [&](PaletteColor c) { return key_of(c) == key_of(ideal); }))
                    ideals.push_back(ideal);
            }
        return ideals;
    }

private:
    // A coarse bound of CIEDE2000 squared, with no root or division, as a product: the
    // bound times s^2 is at most (ΔL*^2 lightness_floor) s^2 + chroma_hue_floor (Δa*^2 +
    // Δb*^2), with s = 1 + chroma_spread (C*ab + C*ab of the other colour). For the
    // lightness term: S_L is at most 1.7470 (at a mean L* of 0 or 100), 3.0520 squared.
    // For the others: the rotation term takes at most sin 60 degrees of c^2 + h^2, which
    // are at least (ΔC'^2 + ΔH'^2) / S_C^2 = (Δa'^2 + Δb'^2) / S_C^2 (S_H is below S_C),
    // where a' stretches a* by up to 1.5 and S_C = 1 + 0.045 mean C' is at most s. The
    // factors are a little below those, a margin far above any rounding.
    static constexpr double lightness_floor = 1.0 / 3.06, chroma_hue_floor = 0.133, chroma_spread = 0.03375;

    // Adds to `sum` what the groups x takes over change, in their order, under ciede2000:
    // the groups that the coarse bound leaves as near to x as to their entries (by boxes,
    // then one by one), their bounds four at a time, and the formula only where the bound
    // leaves x as near.
    void add_ciede2000_takeover(const LabColour& lab, double& sum) {
        const double chroma = chroma_ab(lab);
        std::size_t near = 0;
        for (const GroupBox& box : boxes_) {
            const double gl = std::max({0.0, box.low.x - lab.l, lab.l - box.high.x});
            const double ga = std::max({0.0, box.low.y - lab.a, lab.a - box.high.y});
            const double gb = std::max({0.0, box.low.z - lab.b, lab.b - box.high.z});
            const double spread = 1.0 + chroma_spread * (box.most_chroma + chroma);
            const double squared_spread = spread * spread;
            if ((gl * gl * lightness_floor) * squared_spread + chroma_hue_floor * (ga * ga + gb * gb) >
                box.farthest * squared_spread)
                continue;
            for (std::size_t g = box.first; g < box.end; ++g) {
                const double dl = xs_[g] - lab.l, da = ys_[g] - lab.a, db = zs_[g] - lab.b;
                const double s = 1.0 + chroma_spread * (chromas_[g] + chroma);
                const double squared_s = s * s;
                near_[near] = static_cast<std::uint32_t>(g);
                near += (dl * dl * lightness_floor) * squared_s + chroma_hue_floor * (da * da + db * db) <=
                        distances_[g] * squared_s;
            }
        }
        for (std::size_t k = 0; k < near; ++k) {
            const std::uint32_t g = near_[k];
            near_l_[k] = xs_[g];
            near_a_[k] = ys_[g];
            near_b_[k] = zs_[g];
            near_chroma_[k] = chromas_[g];
        }
        ciede2000_bounds_below(lab, near_l_.data(), near_a_.data(), near_b_.data(), near_chroma_.data(),
                               (near + 3) / 4 * 4, bounds_.data());
        for (std::size_t k = 0; k < near; ++k) {
            const std::uint32_t g = near_[k];
            if (bounds_[k] > distances_[g])
                continue;
            const double d = ciede2000_squared(groups_[g].lab, lab);
            if (d < distances_[g] || (d == distances_[g] && slot_ < groups_[g].nearest))
                sum += groups_[g].weight * (std::sqrt(d) - groups_[g].error);
        }
    }

    PaletteColor blend(PaletteColor a, PaletteColor b) const {
        return {blend_[a.red][b.red], blend_[a.green][b.green], blend_[a.blue][b.blue]};
    }

    bool exclusion_leaves(const NearestRules& rules) const {
        for (int e = 0; e < count_; ++e)
            if (!rules.excluded[e])
                return true;
        return false;
    }

    // The entry the search gives `ideal` among all but the slot: -1 when none is left.
    // Searched once a slot; and not at all where the entry nearest among all is known
    // and is not the slot.
    int nearest_other(IdealMemory& m, PaletteColor ideal) {
        if (!others_left_)
            return -1;
        if (m.nearest_search == search_number_)
            return m.nearest;
        const bool known = memory_.full_nearest(m, ideal);
        int found;
        if (known && m.full_nearest != slot_) {
            found = m.full_nearest;
        } else {
            found = nearest_of(&others_search_, ideal);
            if (!known) {
                double d = memory_.distance(m, ideal, entry_point_[found], entry_lab_[found], 1e300);
                int full = found;
                if (slot_chosen_) {
                    const double d_slot = memory_.distance(m, ideal, entry_point_[slot_], entry_lab_[slot_], d);
                    if (d_slot < d || (d_slot == d && slot_ < found)) {
                        full = slot_;
                        d = d_slot;
                    }
                }
                memory_.found_full_nearest(m, full, d);
            }
        }
        m.nearest = static_cast<std::int16_t>(found);
        m.nearest_search = search_number_;
        return found;
    }

    // The distance by the metric from `ideal` to the entry nearest_other gave it.
    double other_distance(IdealMemory& m, PaletteColor ideal, int other) {
        if (m.full_known && m.full_nearest == other)
            return m.full_distance;
        if (ciede2000_)
            return memory_.squared_error(m, ideal, palette_.colors[other], entry_lab_[other]);
        return metric_distance(&rules_.nearest, ideal, palette_.colors[other]);
    }

    // The error of a cell of the slot's row or column, x at the slot.
    double cell_error(PaletteColor ideal, PaletteColor x, const LabColour& x_lab) {
        IdealMemory& m = memory_.memory_of(ideal);
        const int other = nearest_other(m, ideal);
        if (ciede2000_) {
            // The metric's distance is the error squared, and x's is needed only where its
            // bound does not put x farther than the other entry.
            const LabColour& ideal_lab = memory_.lab(m, ideal);
            if (other < 0)
                return slot_chosen_ ? ciede2000(ideal_lab, x_lab) : 0.0;
            const double dother = other_distance(m, ideal, other);
            if (slot_chosen_ && !(ciede2000_bound_below(ideal_lab, x_lab) > dother)) {
                const double dx = ciede2000_squared(ideal_lab, x_lab);
                if (dx < dother || (dx == dother && slot_ < other))
                    return std::sqrt(dx);
            }
            return std::sqrt(dother);
        }
        if (slot_chosen_) {
            const double dx = metric_distance(&rules_.nearest, ideal, x);
            if (other < 0)
                return ciede2000(memory_.lab(m, ideal), x_lab);
            const double dother = other_distance(m, ideal, other);
            if (dx < dother || (dx == dother && slot_ < other))
                return ciede2000(memory_.lab(m, ideal), x_lab);
        }
        return other < 0 ? 0.0 : memory_.error(m, ideal, palette_.colors[other], entry_lab_[other]);
    }

    // Every cell off the slot's row and column, grouped by ideal colour; a mix's diagonal
    // is its own colour, with no error.
    void group_cells() {
        const bool mix_diagonal = !diagonal_is_searched(&rules_);
        for (int r = 0; r < count_; ++r)
            for (int c = 0; c < count_; ++c) {
                if (r == slot_ || c == slot_ || (mix_diagonal && r == c))
                    continue;
                const PaletteColor ideal = blend(palette_.colors[r], palette_.colors[c]);
                int& group = memory_.group(ideal);
                if (group < 0) {
                    group = static_cast<int>(groups_.size());
                    groups_.push_back({ideal, {}, 0, 0, 0, 0});
                }
                ++groups_[static_cast<std::size_t>(group)].weight;
            }
        fixed_total_ = 0;
        for (IdealGroup& g : groups_) {
            memory_.group(g.ideal) = -1;
            IdealMemory& m = memory_.memory_of(g.ideal);
            g.lab = memory_.lab(m, g.ideal);
            g.nearest = nearest_other(m, g.ideal);
            if (g.nearest < 0) {
                // Nothing else to choose: the slot takes every cell whatever its colour.
                g.nearest = count_;
                g.distance = 1e300;
                g.error = 0;
                continue;
            }
            g.distance = other_distance(m, g.ideal, g.nearest);
            g.error = ciede2000_ ? std::sqrt(g.distance) : memory_.error(m, g.ideal, palette_.colors[g.nearest], entry_lab_[g.nearest]);
            fixed_total_ += g.weight * g.error;
        }
        // In boxes of a quarter of each component's range, each with the bounds of its
        // groups' points and the largest distance to their entries.
        const int shift = rules_.nearest.eight_bit ? 6 : 4;
        const auto box_of = [shift](PaletteColor c) {
            return (c.red >> shift) << 4 | (c.green >> shift) << 2 | (c.blue >> shift);
        };
        std::stable_sort(groups_.begin(), groups_.end(),
                         [&](const IdealGroup& a, const IdealGroup& b) { return box_of(a.ideal) < box_of(b.ideal); });
        for (std::size_t k = 0; k < groups_.size(); ++k) {
            const IdealGroup& g = groups_[k];
            const MetricPoint p = metric_point(&rules_.nearest, g.ideal);
            xs_.push_back(p.x);
            ys_.push_back(p.y);
            zs_.push_back(p.z);
            if (ciede2000_)
                chromas_.push_back(chroma_ab(g.lab));
            distances_.push_back(g.distance);
            if (k == 0 || box_of(g.ideal) != box_of(groups_[k - 1].ideal))
                boxes_.push_back({k, k, p, p, g.distance, 0});
            GroupBox& box = boxes_.back();
            box.end = k + 1;
            box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
            box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)};
            box.farthest = std::max(box.farthest, g.distance);
            if (ciede2000_)
                box.most_chroma = std::max(box.most_chroma, chromas_.back());
        }
        // The groups near in lightness, gathered for their bounds four at a time.
        if (ciede2000_)
            for (auto* plane : {&near_l_, &near_a_, &near_b_, &near_chroma_, &bounds_})
                plane->assign(groups_.size() + 3, 0.0);
        near_.resize(groups_.size());
    }

    Palette palette_;
    std::int16_t count_;
    BlendRules rules_;
    int slot_;
    NearestRules others_;  // the rules with the slot excluded
    NearestSearch others_search_;
    SuggestionMemory& memory_;
    std::uint32_t search_number_ = memory_.new_search();
    bool others_left_;
    bool slot_chosen_;     // the slot is not excluded itself
    std::uint8_t blend_[256][256];  // up to the largest component of the precision
    LabColour entry_lab_[palette_entries];
    MetricPoint entry_point_[palette_entries];
    std::vector<IdealGroup> groups_;
    // The groups' ideal colours as the metric sees them, and their nearest entry's
    // distance, side by side.
    bool absolutes_ = metric_adds_absolutes(rules_.nearest.metric);
    bool ciede2000_ = rules_.nearest.metric == metric_ciede2000;
    std::vector<double> xs_, ys_, zs_, distances_;
    std::vector<double> chromas_;  // ciede2000: C*ab
    std::vector<std::uint32_t> near_;
    std::vector<double> near_l_, near_a_, near_b_, near_chroma_, bounds_;
    struct GroupBox {
        std::size_t first, end;
        MetricPoint low, high;
        double farthest;
        double most_chroma;  // ciede2000: the largest C*ab
    };
    std::vector<GroupBox> boxes_;
    std::vector<std::uint32_t> taken_;
    double fixed_total_ = 0;
};

PaletteColor moved(PaletteColor c, int axis, int step, int largest) {
    std::uint8_t* component = axis == 0 ? &c.red : axis == 1 ? &c.green : &c.blue;
    *component = static_cast<std::uint8_t>(std::clamp(*component + step, 0, largest));
    return c;
}

// The slot's best colour: the worst-served ideal colours tried (and the current colour,
// when `keep_current`), then the best of them moved one component at a time in steps of
// an eighth of the range (8 of 6-bit components), halved down to 1, while that lowers
// the error.
PaletteColor best_colour(SlotSearch& search, PaletteColor current, bool keep_current) {
    constexpr int ideals_tried = 12;
    PaletteColor best = current;
    double best_total = keep_current ? search.total(current) : 1e300;
    for (const PaletteColor ideal : search.worst_ideals(ideals_tried))
        if (const double t = search.total(ideal); t < best_total) {
            best = ideal;
            best_total = t;
        }
    const int largest = search.largest_component();
    for (int step = (largest + 1) / 8; step >= 1; step /= 2) {
        bool improved = true;
        while (improved) {
            improved = false;
            for (int axis = 0; axis < 3; ++axis)
                for (const int direction : {-step, step}) {
                    const PaletteColor tried = moved(best, axis, direction, largest);
                    if (key_of(tried) == key_of(best))
                        continue;
                    if (const double t = search.total(tried); t < best_total) {
                        best = tried;
                        best_total = t;
                        improved = true;
                    }
                }
        }
    }
    return best;
}

}  // namespace

void suggest_colours(Palette* palette, std::int16_t count, const BlendRules* rules, const bool* free) {
    constexpr int passes = 3;
    SuggestionMemory memory(rules->nearest);
    // Blended as the rules blend them: in DAC units every component above 63 counting as
    // 63.
    Palette working = *palette;
    if (!rules->nearest.eight_bit)
        for (PaletteColor& c : working.colors)
            c = {std::min<std::uint8_t>(c.red, 63), std::min<std::uint8_t>(c.green, 63), std::min<std::uint8_t>(c.blue, 63)};
    int first_free = 0;
    while (first_free < count && !free[first_free])
        ++first_free;
    if (first_free == count)
        return;
    const auto table_total = [&] {
        SlotSearch search(working, count, *rules, first_free, memory);
        return search.total(working.colors[first_free]);
    };
    const Palette given = working;
    const double given_total = table_total();
    for (int pass = 0; pass < passes; ++pass)
        for (int slot = first_free; slot < count; ++slot) {
            if (!free[slot])
                continue;
            SlotSearch search(working, count, *rules, slot, memory);
            // The first pass gives every free slot a new colour, even one that costs more
            // than it saves while the slots after it are as they were: their colours
            // serve its blends in turn. The later passes keep a colour that nothing beats.
            const PaletteColor best = best_colour(search, working.colors[slot], pass > 0);
            if (key_of(best) != key_of(working.colors[slot]))
                memory.entry_changed(slot, best);
            working.colors[slot] = best;
        }
    // Colours that were good already may be better than any found from them.
    if (table_total() > given_total)
        working = given;
    for (int slot = first_free; slot < count; ++slot)
        if (free[slot])
            palette->colors[slot] = working.colors[slot];
}
