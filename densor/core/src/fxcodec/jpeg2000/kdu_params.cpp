// The parameter database: attribute storage, linking, inheritance and marker-segment routing.
#include "fxcodec/jpeg2000/kdu_params.h"

#include <cstring>

namespace {

// Composed messages: text ending in "invalid name" / "The attribute name is".
[[noreturn]] void raise_invalid_name(const char* text, const char* name) {
  // Produces, for example, text followed by `, "XYZ"!`.
  codestream_error_message e;
  e << text << ", \"" << name << "\"!";
  e.raise();
}
[[noreturn]] void raise_attribute(const char* text, const char* name) {
  codestream_error_message e;
  e << text << " \"" << name << "\".";
  e.raise();
}
[[noreturn]] void raise_attribute_field(const char* text, const char* name, int field_idx) {
  codestream_error_message e;
  e << text << " \"" << name << "\"." << "\nThe field index is " << field_idx << ".";
  e.raise();
}

[[noreturn]] void raise_pattern(const char* text, const char* rest) {
  codestream_error_message e;
  e << text << ": \"" << rest << "\".";
  e.raise();
}

// Walks one translator list "(A=1,B=2)" or "[A=1|B=2]" starting at its opening bracket. Calls
// fn(name, name_len, value) for each entry and returns the position after the closing bracket.
template <class F>
const char* walk_translators(const char* p, F fn) {
  // The opening bracket picks the closer. set_value and textualize treat a '(' list as values of
  // which exactly one must match, and a '[' list as bit flags that may be combined. Inside either
  // list, both ',' and '|' separate entries.
  char close = (*p == '(') ? ')' : ']';
  p++;
  while (true) {
    const char* name = p;
    while (*p && *p != '=' && *p != close) p++;
    // A name that runs into the closer or the end of the string without an '=' raises. This covers
    // "(A)" and an unterminated list.
    if (*p != '=')
      raise_pattern("String translators in code-stream attribute specifications must contain an '=' "
                    "sign! Problem encountered at", name);
    int len = (int)(p - name);
    // The limit keeps each name within the 80-byte buffers that textualize copies names into, with
    // room for the terminator.
    if (len > 79) {
      codestream_error_message e;
      e << "String translators in code-stream attribute specifications may not exceed " << 79
        << " characters in length! Problem encountered at" << ": \"" << name << "\".";
      e.raise();
    }
    p++;
    const char* digits = p;
    long v = 0;
    bool neg = false;
    if (*p == '-') {
      neg = true;
      p++;
    }
    while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    // An empty value after '=' leaves p at digits and raises, as does a value followed by anything
    // other than a separator or the closer.
    if (p == digits || (*p != ',' && *p != '|' && *p != close))
      raise_pattern("String translators in code-stream attribute specifications must be identified "
                    "with integers and correctly delimited! Problem encountered at", name);
    // For example, "(off=0,on=1)" calls fn("off",3,0) and then fn("on",2,1), and returns the
    // position just after ')'.
    fn(name, len, (int)(neg ? -v : v));
    if (*p == close) return p + 1;
    p++;
  }
}

// A pattern is a run of one-character elements ('I', 'B', 'F', …) and bracketed lists, and each of
// these is one field. "I(a=0,b=1)F", for example, has three fields. A list is walked with a no-op
// callback, so a malformed list raises here as well.
const char* next_element(const char* p) {
  if (*p == '(' || *p == '[') return walk_translators(p, [](const char*, int, int) {});
  return p + 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

kdu_params::kdu_params(const char* name, bool allow_tiles, bool allow_components, bool allow_instances)
    : cluster_name(name),
      allows_tiles(allow_tiles),
      allows_components(allow_components),
      allows_instances(allow_instances) {
  // Before link, the object is its own root, its own first instance and its own cluster head. refs
  // points at a one-slot table holding itself, so cluster() and relation() work on an unlinked
  // object.
  database_root = this;
  dummy_ref[0] = this;
  refs = dummy_ref;
  first_inst = this;
}

kdu_params::~kdu_params() {
  // Later instances of a chain go with its first instance.
  if (first_inst == this) {
    // Each later instance is reset to look unlinked (its own first instance, the dummy table, no
    // root) before deletion. Its destructor then frees only its own attributes and does not walk
    // the chain, the shared table or the cluster list again.
    kdu_params* p = next_instance;
    next_instance = nullptr;
    while (p) {
      kdu_params* n = p->next_instance;
      p->next_instance = nullptr;
      p->first_inst = p;
      p->refs = p->dummy_ref;
      p->database_root = nullptr;
      kd_delete(p);
      p = n;
    }
  } else {
    // A later instance only unlinks itself from the chain. The first instance is found through
    // first_inst.
    kdu_params* prev = first_inst;
    while (prev && prev->next_instance != this) prev = prev->next_instance;
    if (prev) prev->next_instance = next_instance;
  }
  // A cluster head owns every object of its cluster and the reference table.
  if (owns_refs) {
    // The table has one slot per (tile, component) pair, including tile -1 and component -1. Slot
    // 0 is the head, which is skipped. For example, with 2 components, slot 4 decodes to tile 0,
    // component 0.
    int n = (num_tiles + 1) * (num_comps + 1);
    for (int i = 1; i < n; i++) {
      kdu_params* obj = refs[i];
      if (!obj || obj == this) continue;
      int t = i / (num_comps + 1) - 1, c = i % (num_comps + 1) - 1;
      // Slots also hold pointers inherited from less specific objects, so an object is deleted
      // only at the slot matching its own tile and component. Every later slot pointing at it is
      // nulled so that it is not deleted twice.
      if (obj->tile_idx == t && obj->comp_idx == c) {
        for (int j = i; j < n; j++)
          if (refs[j] == obj) refs[j] = nullptr;
        obj->refs = obj->dummy_ref;
        obj->database_root = nullptr;
        kd_delete(obj);
      }
    }
    kd_free(refs);
    refs = dummy_ref;
  }
  // The root owns every other cluster head.
  if (database_root == this) {
    // Each head's following_cluster and database_root are cleared before deletion, so its
    // destructor frees only its own cluster and does not walk the list.
    kdu_params* h = following_cluster;
    following_cluster = nullptr;
    while (h) {
      kdu_params* n = h->following_cluster;
      h->following_cluster = nullptr;
      h->database_root = nullptr;
      kd_delete(h);
      h = n;
    }
  }
  while (attributes) {
    kd_attribute* a = attributes;
    attributes = a->next;
    kd_free(a->values);
    kd_free(a);
  }
}

// The name, description and pattern pointers are stored as given, and each field's pattern points
// into the same string, so that string must outlive the attribute. Capacity starts at one record,
// but num_records stays 0 until a value is set.
void kdu_params::define_attribute(const char* name, const char* description, const char* pattern,
                                  int flags) {
  kd_attribute* att = static_cast<kd_attribute*>(kd_alloc(sizeof(kd_attribute)));
  att->name = name;
  att->description = description;
  att->flags = flags;
  att->pattern = pattern;
  att->num_fields = 0;
  for (const char* p = pattern; *p; p = next_element(p)) att->num_fields++;
  att->num_records = 0;
  att->capacity = 1;
  att->values = nullptr;
  att->next = nullptr;
  // Listed before its values are allocated, so that the destructor frees it if that throws.
  if (last_attribute)
    last_attribute->next = att;
  else
    attributes = att;
  last_attribute = att;
  // An attribute with no fields still gets one value slot.
  att->values = kd_new_array<kd_att_val>(att->num_fields ? att->num_fields : 1);
  const char* p = pattern;
  for (int f = 0; f < att->num_fields; f++, p = next_element(p)) {
    att->values[f].ival = 0;
    att->values[f].pattern = p;
    att->values[f].is_set = false;
  }
}

// Pointer equality is tried first, which succeeds when callers pass the same string object used at
// definition. strcmp is the fallback.
kd_attribute* kdu_params::find_attribute(const char* name) {
  for (kd_attribute* a = attributes; a; a = a->next)
    if (a->name == name) return a;
  for (kd_attribute* a = attributes; a; a = a->next)
    if (strcmp(a->name, name) == 0) return a;
  return nullptr;
}

// The object joins the cluster of the same name if one exists. There it shares the head's table
// and either fills its (t, c) slot or is appended as a further instance. Otherwise it becomes a
// new head at the end of the cluster list. The root is reached through existing's first instance.
void kdu_params::link(kdu_params* existing, int t, int c, int n_tiles, int n_comps) {
  tile_idx = t;
  comp_idx = c;
  num_tiles = n_tiles;
  num_comps = n_comps;
  if ((!allows_tiles && n_tiles > 0) || (!allows_components && n_comps > 0))
    kdu_raise("Illegal tile or component indices supplied to `kdu_params::link'.  Probably attempting "
              "to specialize a parameter object to a specific tile or component, where the parameter "
              "class in questions does not support tile or component diversity.");
  kdu_params* root = existing->first_inst->database_root;
  kdu_params* last = nullptr;
  for (kdu_params* h = root; h; h = h->following_cluster) {
    last = h;
    if (strcmp(h->cluster_name, cluster_name) != 0) continue;
    // Every object of one cluster must use the same table dimensions, because they all index one
    // shared table.
    if (h->num_tiles != n_tiles || h->num_comps != n_comps)
      kdu_raise("Call to `kdu_params::link' specifies a different number of tiles or components to the "
                "number with which the first parameter object of the same class was linked.");
    refs = h->refs;
    // Only cluster heads keep a non-null database_root, and cluster() depends on this.
    database_root = nullptr;
    kdu_params*& entry = refs[ref_index(t, c)];
    // An empty slot, or one holding an inherited pointer from another position, is simply taken
    // over. Only a slot already owned at exactly (t, c) leads to a second instance.
    if (!entry || entry == this || entry->tile_idx != t || entry->comp_idx != c) {
      entry = this;
      return;
    }
    if (!allows_instances)
      kdu_raise("Call to `kdu_params::link' specifies the same cluster name, tile and component indices "
                "as an existing linked object, which does not support multiple instances.");
    kdu_params* p = entry;
    while (p->next_instance) p = p->next_instance;
    p->next_instance = this;
    first_inst = entry;
    // The new instance gets the next index after the current tail of the chain.
    inst_idx = p->inst_idx + 1;
    return;
  }
  // A new cluster head.
  database_root = root;
  last->following_cluster = this;
  // For example, 2 tiles and 3 components give 3 × 4 = 12 slots. With no tiles and no components
  // there is one slot. Every slot starts as the head, so all positions inherit from the head.
  size_t n = (size_t)(n_tiles + 1) * (size_t)(n_comps + 1);
  refs = kd_new_array<kdu_params*>(n);
  owns_refs = true;
  for (size_t i = 0; i < n; i++) refs[i] = this;
}

// With read_only set, the method returns whatever the slot holds, which may be an inherited
// object. Otherwise a slot that is inherited gets a new object specific to (t, c), made by the
// head's make_object. Positions beyond the table return null, and an instance other than 0 is
// never created.
kdu_params* kdu_params::relation(int t, int c, int inst, bool read_only) {
  if (t >= num_tiles || c >= num_comps) return nullptr;
  kdu_params* entry = refs[ref_index(t, c)];
  if (!entry) return nullptr;
  if (!read_only && (entry->tile_idx != t || entry->comp_idx != c)) {
    if (inst != 0) return nullptr;
    kdu_params* head = refs[0];
    kdu_params* obj = head->make_object();
    if (!obj) return nullptr;
    obj->refs = refs;
    obj->database_root = nullptr;
    obj->tile_idx = t;
    obj->comp_idx = c;
    obj->num_tiles = num_tiles;
    obj->num_comps = num_comps;
    refs[ref_index(t, c)] = obj;
    // A new tile-wide object takes over the slots of that tile's components that still point at
    // the head. Components that point at a main-header component object get their own
    // tile-component objects, through recursion.
    if (c < 0 && t >= 0) {
      for (int cc = 0; cc < num_comps; cc++) {
        kdu_params* e = refs[ref_index(t, cc)];
        if (e == head)
          refs[ref_index(t, cc)] = obj;
        else if (e && e->tile_idx < 0)
          relation(t, cc, 0, false);
      }
    } else if (t < 0 && c >= 0) {
      // Likewise, a new main-header component object takes over each tile's slot for that
      // component that still points at the head. Where a tile-wide object is found instead, a
      // tile-component object is created through recursion.
      for (int tt = 0; tt < num_tiles; tt++) {
        kdu_params* e = refs[ref_index(tt, c)];
        if (e == head)
          refs[ref_index(tt, c)] = obj;
        else if (e && e->tile_idx >= 0 && e->comp_idx < 0)
          relation(tt, c, 0, false);
      }
    }
    entry = obj;
  }
  while (entry && entry->inst_idx < inst) entry = entry->next_instance;
  return (entry && entry->inst_idx == inst) ? entry : nullptr;
}

kdu_params* kdu_params::exact_relation(int t, int c, int inst) {
  if (t >= num_tiles || c >= num_comps) return nullptr;
  kdu_params* entry = refs[ref_index(t, c)];
  // Unlike relation, this method neither creates objects nor accepts a slot that only holds
  // another position's object.
  if (!entry || entry->tile_idx != t || entry->comp_idx != c) return nullptr;
  while (entry && entry->inst_idx < inst) entry = entry->next_instance;
  return (entry && entry->inst_idx == inst) ? entry : nullptr;
}

kdu_params* kdu_params::cluster(const char* name) {
  // The root is reached through the cluster head's database_root. An unlinked object has no head
  // other than itself, so the fallback finds it as its own root.
  kdu_params* root = first_inst->refs[0]->database_root;
  if (!root) root = first_inst->database_root;
  if (!root) return nullptr;
  if (!name) return root;
  for (kdu_params* h = root; h; h = h->following_cluster)
    if (strcmp(h->cluster_name, name) == 0) return h;
  return nullptr;
}

// Index 0 is the root. An index past the last cluster yields null.
kdu_params* kdu_params::cluster(int index) {
  kdu_params* h = cluster((const char*)nullptr);
  while (h && index-- > 0) h = h->following_cluster;
  return h;
}

bool kdu_params::get_value(const char* name, int rec, int fld, kdu_int32& bits, access_kind kind,
                           bool allow_inherit, bool allow_extend) {
  kd_attribute* att = find_attribute(name);
  if (!att) raise_invalid_name("Attempt to access a code-stream attribute using the invalid name", name);
  if (fld >= att->num_fields)
    raise_attribute_field("Attempt to access a code-stream attribute, with an invalid field index!\n"
                          "The attribute name is",
                          name, fld);
  char el = *att->values[fld].pattern;
  if (kind == ACCESS_INT && el == 'F')
    raise_attribute("Attempting to access a floating point code-stream attribute field with the "
                    "integer access method!\nThe attribute name is",
                    name);
  if (kind == ACCESS_FLOAT && el != 'F')
    raise_attribute("Attempting to access an integer code-stream parameter attribute field with the "
                    "floating point access method!\nThe attribute name is",
                    name);
  if (kind == ACCESS_BOOL && el != 'B')
    raise_attribute("Attempting to access a non-boolean code-stream attribute field with the boolean "
                    "access method!\nThe attribute name is",
                    name);
  // Any records at all make this object answer alone: an unset field returns false without
  // inheriting. For example, with CAN_EXTRAPOLATE, extension allowed and 3 records, a request for
  // record 5 reads record 2.
  if (att->num_records > 0) {
    if (rec >= att->num_records && allow_extend && (att->flags & CAN_EXTRAPOLATE))
      rec = att->num_records - 1;
    if (rec < att->num_records) {
      kd_att_val& v = att->values[rec * att->num_fields + fld];
      if (v.is_set) {
        bits = v.ival;
        return true;
      }
    }
    return false;
  }
  // Inheritance runs only for instance 0. A tile-component object first asks the tile-wide object
  // at its tile, without further inheritance. It then asks the main-header component object, which
  // may itself fall back to the head. A tile-wide object goes straight to the head.
  if (!allow_inherit || inst_idx != 0) return false;
  if (comp_idx >= 0) {
    kdu_params* tile_obj = refs[ref_index(tile_idx, -1)];
    // The tile_idx test makes sure the slot holds an object that really belongs to this tile, and
    // not a pointer inherited from the main header.
    if (tile_obj && tile_obj != this && (tile_idx < 0 || tile_obj->tile_idx == tile_idx) &&
        tile_obj->get_value(name, rec, fld, bits, kind, false, allow_extend))
      return true;
  }
  if (tile_idx >= 0) {
    kdu_params* main_obj = refs[ref_index(-1, comp_idx)];
    if (main_obj && main_obj != this &&
        main_obj->get_value(name, rec, fld, bits, kind, true, allow_extend))
      return true;
  }
  return false;
}

bool kdu_params::get(const char* name, int rec, int fld, int& value, bool inherit, bool extend) {
  kdu_int32 bits;
  if (!get_value(name, rec, fld, bits, ACCESS_INT, inherit, extend)) return false;
  value = bits;
  return true;
}

bool kdu_params::get(const char* name, int rec, int fld, float& value, bool inherit, bool extend) {
  kdu_int32 bits;
  if (!get_value(name, rec, fld, bits, ACCESS_FLOAT, inherit, extend)) return false;
  // Floats are stored as their raw 32-bit pattern in ival, so reading one copies the bits back.
  memcpy(&value, &bits, 4);
  return true;
}

bool kdu_params::get(const char* name, int rec, int fld, bool& value, bool inherit, bool extend) {
  kdu_int32 bits;
  if (!get_value(name, rec, fld, bits, ACCESS_BOOL, inherit, extend)) return false;
  value = bits != 0;
  return true;
}

// Growing past capacity needs MULTI_RECORD. The new capacity is the old one plus n, so capacity 1
// and n = 3 give 4. New slots copy the last allocated record's values but are marked unset.
void kdu_params::grow_records(kd_attribute* att, int n) {
  if (att->num_records >= n) return;
  if (n > att->capacity) {
    if (!(att->flags & MULTI_RECORD)) {
      codestream_error_message e;
      e << "Attempting to write multiple records to a code-stream attribute" << ", \"" << att->name
        << "\", which can accept only single attributes!";
      e.raise();
    }
    int new_cap = att->capacity + n;
    kd_att_val* vals = kd_new_array<kd_att_val>((size_t)new_cap * att->num_fields);
    int old_count = att->capacity * att->num_fields;
    memcpy(vals, att->values, sizeof(kd_att_val) * old_count);
    for (int r = att->capacity; r < new_cap; r++)
      for (int f = 0; f < att->num_fields; f++) {
        kd_att_val& v = vals[r * att->num_fields + f];
        v = vals[(att->capacity - 1) * att->num_fields + f];
        v.is_set = false;
      }
    kd_free(att->values);
    att->values = vals;
    att->capacity = new_cap;
  }
  // Each newly counted record starts from the previous record's values and is marked unset, so an
  // unset field still holds a neighbour's value.
  for (int r = att->num_records; r < n; r++)
    for (int f = 0; f < att->num_fields; f++) {
      if (r > 0) att->values[r * att->num_fields + f].ival = att->values[(r - 1) * att->num_fields + f].ival;
      att->values[r * att->num_fields + f].is_set = false;
    }
  att->num_records = n;
}

void kdu_params::set_value(const char* name, int rec, int fld, kdu_int32 bits, access_kind kind) {
  kd_attribute* att = find_attribute(name);
  if (!att) raise_invalid_name("Attempt to set a code-stream attribute using the invalid name", name);
  // An ALL_COMPONENTS attribute may only be set on an object at component -1.
  if ((att->flags & ALL_COMPONENTS) && comp_idx != -1)
    raise_attribute("Attempt to set a non-tile-specific code-stream attribute in a specific "
                    "component!\nThe attribute name is",
                    name);
  if (fld >= att->num_fields)
    raise_attribute_field("Attempt to set a code-stream attribute, with an invalid field index!\n"
                          "The attribute name is",
                          name, fld);
  const char* el = att->values[fld].pattern;
  if (kind == ACCESS_INT) {
    if (*el == '(') {
      bool found = false;
      // A value for a '(' field must equal one of the listed values.
      walk_translators(el, [&](const char*, int, int v) { found |= (v == bits); });
      if (!found)
        raise_attribute("Attempting to set a code-stream attribute field using an integer value which "
                        "does not match any of the defined translation values for the field!\nThe "
                        "attribute name is",
                        name);
    } else if (*el == 'B') {
      if (bits != 0 && bits != 1)
        raise_attribute("Attempting to set a boolean code-stream parameter attribute field with an "
                        "integer not equal to 0 or 1!\nThe attribute name is",
                        name);
    } else if (*el == 'F') {
      raise_attribute("Attempting to set a floating point code-stream parameter attribute field with "
                      "the integer access method!\nThe attribute name is",
                      name);
    } else if (*el == '[') {
      // The value for a '[' field must be exactly a union of the listed flags. For example, with
      // [A=1|B=2|C=4], 5 is accepted (1|4) and 8 raises.
      kdu_int32 acc = 0;
      walk_translators(el, [&](const char*, int, int v) {
        if ((bits & v) == v) acc |= v;
      });
      if (acc != bits)
        raise_attribute("Attempting to set a code-stream attribute field using an integer value which "
                        "is incompatible with the flags defined for the field!\nThe attribute name is",
                        name);
    }
  } else if (kind == ACCESS_FLOAT && *el != 'F') {
    raise_attribute("Attempting to set an integer code-stream parameter attribute field with the "
                    "floating point access method!\nThe attribute name is",
                    name);
  } else if (kind == ACCESS_BOOL && *el != 'B') {
    raise_attribute("Attempting to set a non-boolean code-stream parameter attribute field with the "
                    "boolean access method!\nThe attribute name is",
                    name);
  }
  bool grew = false;
  if (rec >= att->num_records) {
    grow_records(att, rec + 1);
    grew = true;
  }
  kd_att_val& v = att->values[rec * att->num_fields + fld];
  // Adding records counts as a change even when the value is unchanged. The flag is propagated to
  // the first instance, the cluster head and the root only on this object's first change, because
  // the !changed guard stops later passes.
  if ((!v.is_set || v.ival != bits || grew) && !changed) {
    changed = true;
    first_inst->changed = true;
    if (refs && refs[0]) refs[0]->changed = true;
    kdu_params* root = cluster((const char*)nullptr);
    if (root) root->changed = true;
  }
  v.ival = bits;
  v.is_set = true;
  empty = false;
}

void kdu_params::set(const char* name, int rec, int fld, int value) {
  set_value(name, rec, fld, value, ACCESS_INT);
}
void kdu_params::set(const char* name, int rec, int fld, float value) {
  kdu_int32 bits;
  memcpy(&bits, &value, 4);
  set_value(name, rec, fld, bits, ACCESS_FLOAT);
}
void kdu_params::set(const char* name, int rec, int fld, bool value) {
  set_value(name, rec, fld, value ? 1 : 0, ACCESS_BOOL);
}

kdu_params* kdu_params::create_instance() {
  if (!allows_instances) return nullptr;
  // Instances are made only at fully specific positions. For example, a main-header object raises
  // nothing but returns null while the cluster has tiles. The new object copies the shared table
  // and position and is appended to the tail of the chain.
  if ((comp_idx < 0 && num_comps > 0) || (tile_idx < 0 && num_tiles > 0)) return nullptr;
  kdu_params* obj = make_object();
  if (!obj) return nullptr;
  obj->refs = refs;
  obj->database_root = nullptr;
  obj->tile_idx = tile_idx;
  obj->comp_idx = comp_idx;
  obj->num_tiles = num_tiles;
  obj->num_comps = num_comps;
  kdu_params* p = first_inst;
  while (p->next_instance) p = p->next_instance;
  p->next_instance = obj;
  obj->first_inst = first_inst;
  obj->inst_idx = p->inst_idx + 1;
  return obj;
}

bool kdu_params::accept_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int which_tile,
                                       int tpart_idx) {
  // Each cluster head is offered the segment in list order, and the first to claim it sets the
  // component c. For a main-header segment, which_tile is -1, so no cluster is skipped on tile
  // count.
  kdu_params* root = cluster((const char*)nullptr);
  kdu_params* head = nullptr;
  int c = -1;
  for (kdu_params* h = root; h; h = h->following_cluster) {
    if (h->num_tiles <= which_tile) continue;
    if (h->claims_marker_segment(code, num_bytes, bytes, c)) {
      head = h;
      break;
    }
  }
  if (!head) return false;
  // relation creates a tile- or component-specific object if the slot was only inherited.
  kdu_params* obj = head->relation(which_tile, c, 0, false);
  if (!obj) return false;
  while (obj && obj->marked) obj = obj->next_instance;
  if (!obj) return false;
  if (!obj->parse_marker_segment(code, num_bytes, bytes, tpart_idx)) return false;
  obj->marked = true;
  if (obj->allows_instances) obj->create_instance();
  obj->empty = false;
  return true;
}

// Returns false as soon as any cluster holds an object specific to tile t, meaning the tile
// departs from the main header. Clusters without tiles are skipped, and an out-of-range t raises.
bool kdu_params::check_typical_tile(int t) {
  for (kdu_params* h = cluster((const char*)nullptr); h; h = h->following_cluster) {
    if (h->num_tiles <= 0) continue;
    if (t < 0 || t >= h->num_tiles)
      kdu_raise("Invalid `tile_idx' supplied to `kdu_params::check_typical_tile'.");
    for (int c = -1; c < h->num_comps; c++) {
      kdu_params* e = h->refs[h->ref_index(t, c)];
      if (e && e->tile_idx >= 0) return false;
    }
  }
  return true;
}

// Writes one line per attribute that has records, in the form NAME:T0C1=value or NAME={a,b},{c,d}
// when there are several fields. Any unset field raises.
void kdu_params::textualize(codestream_message& msg) {
  for (kd_attribute* a = attributes; a; a = a->next) {
    if (a->num_records == 0) continue;
    msg << a->name;
    if (tile_idx >= 0 || comp_idx >= 0) {
      msg << ":";
      if (tile_idx >= 0) msg << "T" << tile_idx;
      if (comp_idx >= 0) msg << "C" << comp_idx;
    }
    msg << "=";
    for (int r = 0; r < a->num_records; r++) {
      if (r) msg << ",";
      if (a->num_fields > 1) msg << "{";
      for (int f = 0; f < a->num_fields; f++) {
        if (f) msg << ",";
        kd_att_val& v = a->values[r * a->num_fields + f];
        if (!v.is_set) {
          codestream_error_message e;
          e << "Attempting to textualize a code-stream parameter attribute, which has only partially "
               "been set!\nError occurred in attribute"
            << " \"" << a->name << "\" " << "in field " << f << " of record " << r << ".";
          e.raise();
        }
        char el = *v.pattern;
        if (el == 'I') {
          msg << (int)v.ival;
        } else if (el == 'B') {
          msg << (v.ival ? "yes" : "no");
        } else if (el == 'F') {
          float fv;
          memcpy(&fv, &v.ival, 4);
          msg << (double)fv;
        } else if (el == '(') {
          // A '(' field prints the name whose value matches and prints nothing when none matches.
          // The 80-byte buffer fits because names are limited to 79 characters.
          walk_translators(v.pattern, [&](const char* nm, int len, int val) {
            if (val != v.ival) return;
            char buf[80];
            memcpy(buf, nm, len);
            buf[len] = 0;
            msg << buf;
          });
        } else {
          bool any = false;
          // Any other element is printed as flags: each set non-zero flag by name, separated by
          // commas, or "0" when none are set.
          walk_translators(v.pattern, [&](const char* nm, int len, int val) {
            if ((v.ival & val) != val || val == 0) return;
            char buf[80];
            memcpy(buf, nm, len);
            buf[len] = 0;
            if (any) msg << ",";
            msg << buf;
            any = true;
          });
          if (!any) msg << "0";
        }
      }
      if (a->num_fields > 1) msg << "}";
    }
    msg << "\n";
  }
}
