// The parameter database of a code-stream: named, typed attributes held in clusters (one per marker
// family), specialised by tile and component, with inheritance from the main header.
#pragma once

#include "fxcodec/jpeg2000/kdu_messages.h"

// Attribute names. Look-ups compare the identity of these texts first.
extern const char Sprofile[], Ssize[], Sorigin[], Stiles[], Stile_origin[], Scomponents[], Ssigned[],
    Sprecision[], Ssampling[], Sdims[];
extern const char Cycc[], Clayers[], Cuse_sop[], Cuse_eph[], Corder[], Calign_blk_last[], Clevels[],
    Creversible[], Ckernels[], Cuse_precincts[], Cprecincts[], Cblk[], Cmodes[], Cweight[],
    Clev_weights[], Cband_weights[];
extern const char Qguard[], Qderived[], Qstep[], Qabs_steps[], Qabs_ranges[];
extern const char Rshift[], Rlevels[], Rweight[];
extern const char Porder[];
extern const char CRGoffset[];
extern const char ORGtparts[], ORGgen_plt[], ORGgen_tlm[];

// Flags of an attribute.
enum { MULTI_RECORD = 1, CAN_EXTRAPOLATE = 2, ALL_COMPONENTS = 4 };

// Block coder modes and progression orders as stored in the attributes.
enum {
  // Bit flags in the same order and with the same values as the "[BYPASS=1|...]" pattern of
  // Cmodes, so a Cmodes value of 5 means BYPASS and RESTART.
  Cmodes_BYPASS = 1, Cmodes_RESET = 2, Cmodes_RESTART = 4, Cmodes_CAUSAL = 8,
  Cmodes_ERTERM = 16, Cmodes_SEGMARK = 32
};
// These numbers match the enumeration pattern of Corder and the last field of Porder.
enum { Corder_LRCP = 0, Corder_RLCP = 1, Corder_RPCL = 2, Corder_PCRL = 3, Corder_CPRL = 4 };
enum { Ckernels_W9X7 = 0, Ckernels_W5X3 = 1 };

// One field of one record; is_set tells whether ival holds a value for this object.
struct kd_att_val {
  kdu_int32 ival;
  const char* pattern;  // start of this field's element within the attribute's pattern
  bool is_set;
};

struct kd_attribute {
  const char* name;
  const char* description;
  int flags;
  const char* pattern;
  int num_fields;
  int num_records;
  int capacity;
  kd_att_val* values;
  kd_attribute* next;
};

// One object per cluster, tile, component and instance; subclasses supply the attributes and the
// marker-segment parsing.
class kdu_params {
 public:
  kdu_params(const char* cluster_name, bool allow_tiles, bool allow_components, bool allow_instances);
  virtual kdu_params* make_object() = 0;
  virtual ~kdu_params();
  // Overrides report in comp_idx which component the segment addresses, or -1 for a segment that
  // covers all components; classes that keep this default never claim a segment.
  virtual bool claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) {
    return false;
  }
  // The overrides in the classes file accept only tpart_idx 0, except POC, which ignores it.
  virtual bool parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) {
    return false;
  }
  virtual void finalize() {}

  void link(kdu_params* existing, int tile_idx, int comp_idx, int num_tiles, int num_comps);
  kdu_params* relation(int tile_idx, int comp_idx, int inst_idx = 0, bool read_only = false);
  kdu_params* exact_relation(int tile_idx, int comp_idx, int inst_idx = 0);
  kdu_params* cluster(const char* name);
  kdu_params* cluster(int index);

  bool get(const char* name, int record_idx, int field_idx, int& value, bool allow_inherit = true,
           bool allow_extend = true);
  bool get(const char* name, int record_idx, int field_idx, float& value, bool allow_inherit = true,
           bool allow_extend = true);
  bool get(const char* name, int record_idx, int field_idx, bool& value, bool allow_inherit = true,
           bool allow_extend = true);
  void set(const char* name, int record_idx, int field_idx, int value);
  void set(const char* name, int record_idx, int field_idx, float value);
  void set(const char* name, int record_idx, int field_idx, bool value);

  kdu_params* create_instance();
  bool accept_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int which_tile,
                             int tpart_idx);
  bool check_typical_tile(int tile_idx);
  // With a database root, the root's flag answers for the whole database; otherwise the object's
  // own flag is used.
  bool has_changes() const { return database_root ? database_root->changed : changed; }
  void textualize(codestream_message& msg);

  const char* get_cluster_name() const { return cluster_name; }
  int get_tile_idx() const { return tile_idx; }
  int get_comp_idx() const { return comp_idx; }
  int get_inst_idx() const { return inst_idx; }
  int get_num_comps() const { return num_comps; }
  int get_num_tiles() const { return num_tiles; }
  bool is_empty() const { return empty; }
  bool is_marked() const { return marked; }
  bool is_changed() const { return changed; }

 protected:
  void define_attribute(const char* name, const char* description, const char* pattern, int flags = 0);
  const char* cluster_name;
  // -1 stands for the main header (tile) and for all components (component); the parsers test
  // comp_idx < 0 to choose COD over COC, and CRG rejects tile_idx >= 0.
  int tile_idx = -1, comp_idx = -1, inst_idx = 0;
  int num_tiles = 0, num_comps = 0;
  // Set from the constructor flags: COD passes (true, true, false), so it has tiles and components
  // but no instances, while POC passes (true, false, true).
  bool allows_tiles, allows_components, allows_instances;

 private:
  enum access_kind { ACCESS_INT, ACCESS_FLOAT, ACCESS_BOOL };
  kd_attribute* find_attribute(const char* name);
  bool get_value(const char* name, int record_idx, int field_idx, kdu_int32& bits, access_kind kind,
                 bool allow_inherit, bool allow_extend);
  void set_value(const char* name, int record_idx, int field_idx, kdu_int32 bits, access_kind kind);
  void grow_records(kd_attribute* att, int n);
  // Row 0 and column 0 hold the -1 indices. Example with num_comps 3: (-1,-1) gives 0 and (0,2)
  // gives 1*4+3 = 7, so t must lie in [-1, num_tiles) and c in [-1, num_comps) to stay within
  // (num_tiles+1)*(num_comps+1) entries.
  int ref_index(int t, int c) const { return (t + 1) * (num_comps + 1) + (c + 1); }

  kdu_params* database_root;
  kdu_params* following_cluster = nullptr;
  kdu_params** refs;
  kdu_params* dummy_ref[1];
  kdu_params* first_inst;
  kdu_params* next_instance = nullptr;
  kd_attribute* attributes = nullptr;
  kd_attribute* last_attribute = nullptr;
  bool empty = true;
  bool changed = false;
  bool marked = false;
  bool owns_refs = false;
};

class siz_params : public kdu_params {
 public:
  siz_params();
  // SIZ takes no tiles, components or instances, and unlike the other clusters it makes no new
  // object here.
  kdu_params* make_object() override { return nullptr; }
  bool claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) override;
  bool parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) override;
  void finalize() override;
};

class cod_params : public kdu_params {
 public:
  cod_params();
  kdu_params* make_object() override { return kd_new<cod_params>(); }
  bool claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) override;
  bool parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) override;
};

class qcd_params : public kdu_params {
 public:
  qcd_params();
  kdu_params* make_object() override { return kd_new<qcd_params>(); }
  bool claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) override;
  bool parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) override;
};

class rgn_params : public kdu_params {
 public:
  rgn_params();
  kdu_params* make_object() override { return kd_new<rgn_params>(); }
  bool claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) override;
  bool parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) override;
};

class poc_params : public kdu_params {
 public:
  poc_params();
  kdu_params* make_object() override { return kd_new<poc_params>(); }
  bool claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) override;
  bool parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) override;
};

class org_params : public kdu_params {
 public:
  org_params();
  kdu_params* make_object() override { return kd_new<org_params>(); }
};

class crg_params : public kdu_params {
 public:
  crg_params();
  kdu_params* make_object() override { return kd_new<crg_params>(); }
  bool claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) override;
  bool parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) override;
};

// Marker codes.
enum : int {
  KDU_SOC = 0xFF4F, KDU_SIZ = 0xFF51, KDU_COD = 0xFF52, KDU_COC = 0xFF53, KDU_TLM = 0xFF55,
  KDU_PLM = 0xFF57, KDU_PLT = 0xFF58, KDU_QCD = 0xFF5C, KDU_QCC = 0xFF5D, KDU_RGN = 0xFF5E,
  KDU_POC = 0xFF5F, KDU_PPM = 0xFF60, KDU_PPT = 0xFF61, KDU_CRG = 0xFF63, KDU_COM = 0xFF64,
  KDU_SOT = 0xFF90, KDU_SOP = 0xFF91, KDU_EPH = 0xFF92, KDU_SOD = 0xFF93, KDU_EOC = 0xFFD9
};
