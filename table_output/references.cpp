// Reference ids: handing them out, recording their uses and targets, and
// the relocation table written from them at close.
#include "table_output/references.h"

#include <cstring>

#include "base/memory.h"
#include "table_output/output_stream.h"

namespace tplex {

namespace {

void release_uses() {
    for (std::uint32_t i = 0; i < table_output.id_count; ++i) {
        for (reloc_record *use = table_output.relocatables[i].first_use; use != nullptr;) {
            reloc_record *next = use->next;
            mem_free(use);
            use = next;
        }
    }
}

}  // namespace

bool prepare_references() {
    if (table_output.relocatables == nullptr) {
        table_output.relocatables =
            static_cast<relocatable *>(mem_alloc(sizeof(relocatable) * max_references));
        if (table_output.relocatables == nullptr) return false;
    } else {
        release_uses();
    }
    std::memset(table_output.relocatables, 0, sizeof(relocatable) * max_references);
    table_output.id_count = 0;
    return true;
}

void release_references() {
    if (table_output.relocatables != nullptr) {
        release_uses();
        mem_free(table_output.relocatables);
        table_output.relocatables = nullptr;
    }
    table_output.id_count = 0;
}

void write_relocation_table(std::uint32_t s, std::uint32_t r) {
    for (std::uint32_t id = 1; id <= table_output.id_count && !output_failed(); ++id) {
        const relocatable &entry = table_output.relocatables[id - 1];
        if (entry.first_use == nullptr) {
            fail_output(tm_unused_reference, static_cast<int>(id - 1));
            return;
        }
        if (entry.target == 0) {
            fail_output(tm_undefined_reference);
            return;
        }
        // Computed wide: a string position far beyond the table must not wrap
        // around to an offset below R.
        std::uint64_t target =
            entry.string_flag != 0 ? std::uint64_t{s} + entry.target - 1 : entry.target;
        for (const reloc_record *use = entry.first_use; use != nullptr && !output_failed();
             use = use->next) {
            if (use->offset >= r || target >= r) {
                fail_output(tm_out_of_range);
                return;
            }
            WriteUInt32(use->offset);
            WriteUInt32(static_cast<std::uint32_t>(target));
        }
    }
}

}  // namespace tplex

extern "C" {

// Without a table (before OpenOutput or after FreeOutputTables) no id can be
// handed out: it fails like a full table instead of indexing nothing.
status_code AllocateReference(uint32_t *out_id) {
    tplex::set_out(out_id, 0);
    if (tplex::table_output.relocatables == nullptr ||
        tplex::table_output.id_count == tplex::max_references) {
        return tplex::fail_output(tplex::tm_too_many_references);
    }
    tplex::set_out(out_id, ++tplex::table_output.id_count);
    return TPLEX_OK;
}

status_code CreateReference(uint32_t id, uint32_t offset) {
    if (id == 0 || id > tplex::table_output.id_count) {
        return tplex::fail_output(tplex::tm_bad_use_id, static_cast<int>(id));
    }
    auto *use = static_cast<tplex::reloc_record *>(tplex::mem_alloc(sizeof(tplex::reloc_record)));
    if (use == nullptr) {
        return tplex::fail_output(tplex::tm_no_memory_reloc);
    }
    use->next = nullptr;
    use->offset = offset;
    tplex::relocatable &entry = tplex::table_output.relocatables[id - 1];
    if (entry.first_use == nullptr) {
        entry.first_use = use;
    } else {
        entry.last_use->next = use;
    }
    entry.last_use = use;
    return TPLEX_OK;
}

status_code SetReferenceTarget(uint32_t id, uint32_t target, uint32_t string_flag) {
    if (id == 0 || id > tplex::table_output.id_count) {
        return tplex::fail_output(tplex::tm_bad_target_id, static_cast<int>(id));
    }
    tplex::relocatable &entry = tplex::table_output.relocatables[id - 1];
    if (entry.target != 0) {
        return tplex::fail_output(tplex::tm_double_definition, static_cast<int>(id - 1));
    }
    entry.target = target;
    entry.string_flag = string_flag;
    return TPLEX_OK;
}

status_code DefineReference(uint32_t id, uint32_t offset) {
    return SetReferenceTarget(id, offset, 0);
}

// The operations made of steps stop at their first failing step and return
// its code. The steps that record ids work on a failed output too, as
// AllocateReference, CreateReference and SetReferenceTarget do when called
// alone: a full id table is 0xD347000B whichever operation asked, also
// after an earlier failure; only the bytes stop.
status_code DefineReferenceHere(uint32_t *out_id, uint32_t id, uint32_t align) {
    tplex::set_out(out_id, 0);
    status_code status = id == 0 ? AllocateReference(&id) : TPLEX_OK;
    if (status == TPLEX_OK && tplex::table_output.stream.align && (align & 1u) != 0)
        status = AlignOutput(4);
    if (status == TPLEX_OK) status = DefineReference(id, tplex::table_output.stream.offset);
    if (status == TPLEX_OK) tplex::set_out(out_id, id);
    return status;
}

status_code WriteReference(uint32_t *out_id, uint32_t id) {
    tplex::set_out(out_id, 0);
    status_code status = id == 0 ? AllocateReference(&id) : TPLEX_OK;
    if (status == TPLEX_OK && tplex::table_output.stream.align) status = AlignOutput(4);
    if (status == TPLEX_OK) status = CreateReference(id, tplex::table_output.stream.offset);
    if (status == TPLEX_OK) status = WriteUInt32(tplex::plain_placeholder);
    if (status == TPLEX_OK) tplex::set_out(out_id, id);
    return status;
}

}  // extern "C"
