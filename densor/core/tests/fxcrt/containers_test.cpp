// Arrays, segmented arrays, hash maps, the compact string map, the sorted map, lists and
// attached data.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "fxcrt/fx_basic.h"

namespace {

struct HookGuard {
  ~HookGuard() { FX_SetAllocFailure(0); }
};

// The keys of a hash map in iteration order, walking at most one step more than the map holds: a
// node left in a bucket other than its own when the table grew (a slip in rehashing) makes the
// iteration come round to it again and again, for ever.
std::vector<void*> IteratedKeys(const CFX_MapPtrToPtr& map) {
  std::vector<void*> keys;
  for (FX_POSITION pos = map.GetStartPosition(); pos;) {
    void *key, *value;
    map.GetNextAssoc(pos, key, value);
    keys.push_back(key);
    if (keys.size() > static_cast<size_t>(map.GetCount())) {
      ADD_FAILURE() << "iteration visits more than the " << map.GetCount()
                    << " keys the map holds: a node is not in its bucket (rehashing slipped)";
      break;
    }
  }
  return keys;
}

// The same for the maps keyed by strings (the compact map has no buckets, but is walked alike).
template <typename StringMap>
std::vector<std::string> IteratedKeys(const StringMap& map) {
  std::vector<std::string> keys;
  for (FX_POSITION pos = map.GetStartPosition(); pos;) {
    CFX_ByteString key;
    void* value;
    map.GetNextAssoc(pos, key, value);
    keys.push_back(std::string(key.c_str(), key.GetLength()));
    if (keys.size() > static_cast<size_t>(map.GetCount())) {
      ADD_FAILURE() << "iteration visits more than the " << map.GetCount()
                    << " keys the map holds: a node is not in its bucket (rehashing slipped)";
      break;
    }
  }
  return keys;
}

TEST(BasicArray, AutomaticGrowthSteps) {
  struct {
    int size;
    int expectedCapacity;
  } cases[] = {{100, 112}, {9000, 10125}, {10, 14}};
  for (const auto& c : cases) {
    CFX_DWordArray array;
    ASSERT_TRUE(array.SetSize(c.size));
    EXPECT_EQ(array.GetCapacity(), c.size);
    ASSERT_TRUE(array.Add(7));
    EXPECT_EQ(array.GetCapacity(), c.expectedCapacity) << c.size;
    EXPECT_EQ(array.GetSize(), c.size + 1);
    EXPECT_EQ(array[c.size], 7u);
    EXPECT_EQ(array[0], 0u);
  }
  CFX_DWordArray stepped;
  stepped.SetSize(10, 50);
  stepped.Add(1);
  EXPECT_EQ(stepped.GetCapacity(), 60);
}

// Filled one unit (or byte) at a time, arrays and buffers grow geometrically, whatever step was
// asked for: a fixed step copies the whole content size / step times, which made a tiny file with
// one object numbered in the millions take a minute and a half to open.
TEST(BasicArray, GrowthIsGeometricWhateverTheStep) {
  const int kUnits = 2000000;
  for (int growBy : {0, 1, 1024}) {
    CFX_DWordArray array;
    array.SetSize(0, growBy);
    int growths = 0;
    // Stopped at the bound, so that a fixed step fails at once rather than copying terabytes.
    for (int i = 0; i < kUnits && growths < 200; i++) {
      const int capacity = array.GetCapacity();
      ASSERT_TRUE(array.Add(i));
      growths += array.GetCapacity() != capacity;
    }
    ASSERT_LT(growths, 200) << "grow-by " << growBy << ": the array grows by a fixed step";
    EXPECT_EQ(array[kUnits - 1], static_cast<FX_DWORD>(kUnits - 1));
  }
  for (int step : {0, 128, 8192}) {
    CFX_BinaryBuffer buffer;
    buffer.EstimateSize(0, step);
    int growths = 0;
    for (int i = 0; i < kUnits * 4 && growths < 100; i++) {
      const FX_STRSIZE capacity = buffer.GetCapacity();
      const FX_BYTE byte = static_cast<FX_BYTE>(i);
      ASSERT_TRUE(buffer.AppendBlock(&byte, 1));
      growths += buffer.GetCapacity() != capacity;
    }
    EXPECT_LT(growths, 100) << "step " << step << ": the buffer grows by a fixed step";
  }
}

TEST(BasicArray, SizeLimitsAndEmptying) {
  CFX_ArrayTemplate<FX_INT32> array;
  EXPECT_TRUE(array.SetSize(3));
  array[1] = 5;
  EXPECT_TRUE(array.SetSize(0));
  EXPECT_EQ(array.GetDataPtr(0), nullptr);
  EXPECT_TRUE(array.SetSize(1));
  EXPECT_EQ(array.GetCapacity(), 1);
  EXPECT_EQ(array[0], 0);
  // Beyond 256 MiB of data, or negative: refused and emptied.
  EXPECT_FALSE(array.SetSize(0x10000000 / 4 + 1));
  EXPECT_EQ(array.GetSize(), 0);
  EXPECT_FALSE(array.SetSize(-1));
  CFX_BasicArray odd(0x20000000);
  EXPECT_EQ(odd.GetUnitSize(), 4);
}

TEST(BasicArray, InsertAndRemoveRanges) {
  CFX_Int32Array a;
  for (int i = 0; i < 5; i++) a.Add(i);
  // Inserting beyond the size extends the array with zeroed units.
  ASSERT_NE(a.InsertSpaceAt(a.GetSize() + 5, 2), nullptr);
  EXPECT_EQ(a.GetSize(), 12);
  for (int i = 5; i < 12; i++) EXPECT_EQ(a[i], 0);
  ASSERT_TRUE(a.InsertAt(1, 9, 2));
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 9);
  EXPECT_EQ(a[2], 9);
  EXPECT_EQ(a[3], 1);
  EXPECT_EQ(a.InsertSpaceAt(-1, 1), nullptr);
  EXPECT_EQ(a.InsertSpaceAt(0, 0), nullptr);
  EXPECT_FALSE(a.RemoveAt(-1));
  EXPECT_FALSE(a.RemoveAt(13, 2));
  int capacity = a.GetCapacity();
  EXPECT_TRUE(a.RemoveAt(1, 2));
  EXPECT_EQ(a.GetSize(), 12);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a.GetCapacity(), capacity);
  EXPECT_EQ(a.Find(4), 4);
  EXPECT_EQ(a.Find(42), -1);
  EXPECT_FALSE(a.SetAt(12, 1));
  // Removed units leave zeros behind: growing again shows no stale values.
  a.SetSize(3);
  a.SetSize(6);
  EXPECT_EQ(a[3], 0);

  CFX_Int32Array copy;
  ASSERT_TRUE(copy.Copy(a));
  ASSERT_TRUE(copy.Append(copy));
  EXPECT_EQ(copy.GetSize(), 12);
  EXPECT_EQ(copy[7], a[1]);
  // Copying an array that never held a buffer empties the target (the sanitizer build checks
  // that no copy is made from the missing buffer).
  CFX_Int32Array empty;
  ASSERT_TRUE(copy.Copy(empty));
  EXPECT_EQ(copy.GetSize(), 0);
  CFX_Int32Array fresh;
  ASSERT_TRUE(fresh.Copy(empty));
}

#if !defined(_WIN32) && GTEST_HAS_DEATH_TEST
TEST(BasicArrayDeathTest, CheckedAccessOutsideTheSize) {
  CFX_Int32Array a;
  a.Add(1);
  EXPECT_DEATH(a[1], "Internal check failed");
}
#endif

TEST(BasicArray, FailedGrowthKeepsTheContent) {
  HookGuard guard;
  CFX_Int32Array a;
  do {
    a.Add(a.GetSize() + 1);
  } while (a.GetSize() < a.GetCapacity());
  const int size = a.GetSize();
  FX_SetAllocFailure(1, true);
  EXPECT_FALSE(a.Add(99));
  EXPECT_EQ(a.GetSize(), size);
  EXPECT_EQ(a[size - 1], size);
  EXPECT_EQ(a.InsertSpaceAt(0, 10), nullptr);
  EXPECT_EQ(a.GetSize(), size);
  EXPECT_EQ(a[0], 1);
}

TEST(SegmentedArray, UnitsNeverMoveWhileItGrows) {
  CFX_SegmentedArray array(sizeof(int), 8, 8);
  std::vector<int*> units;
  for (int i = 0; i < 600; i++) {
    int* unit = static_cast<int*>(array.Add());
    ASSERT_NE(unit, nullptr);
    *unit = i;
    units.push_back(unit);
    if (i == 8 || i == 64 || i == 512 || i == 599) {
      for (int k = 0; k <= i; k++) ASSERT_EQ(array.GetAt(k), units[k]) << i << " " << k;
    }
  }
  for (int k = 0; k < 600; k++) EXPECT_EQ(*units[k], k);
  EXPECT_EQ(array.GetAt(600), nullptr);
  EXPECT_EQ(array.GetAt(-1), nullptr);
  int target = 77;
  void* found = array.Iterate(
      [](void* param, void* unit) -> FX_BOOL { return *static_cast<int*>(unit) != *static_cast<int*>(param); },
      &target);
  EXPECT_EQ(found, units[77]);
  array.RemoveAll();
  EXPECT_EQ(array.GetSize(), 0);
  EXPECT_NE(array.Add(), nullptr);
}

TEST(SegmentedArray, FailedAddLeavesTheArrayUnchanged) {
  HookGuard guard;
  CFX_SegmentedArray array(sizeof(int), 2, 2);
  for (int i = 0; i < 8; i++) *static_cast<int*>(array.Add()) = i;  // a full tree of depth 2
  for (int fail = 1; fail <= 3; fail++) {
    FX_SetAllocFailure(fail);
    void* unit = array.Add();
    FX_SetAllocFailure(0);
    if (unit) {
      *static_cast<int*>(unit) = 100 + fail;
      continue;
    }
    EXPECT_EQ(array.GetSize(), 8) << fail;
    for (int k = 0; k < 8; k++) EXPECT_EQ(*static_cast<int*>(array.GetAt(k)), k);
  }
  EXPECT_NE(array.Add(), nullptr);
}

TEST(MapPtrToPtr, LookupRemoveAndGrowth) {
  CFX_MapPtrToPtr map;
  std::vector<int> keys(500);
  for (size_t i = 0; i < keys.size(); i++) map[&keys[i]] = reinterpret_cast<void*>(i + 1);
  EXPECT_EQ(map.GetCount(), 500);
  for (size_t i = 0; i < keys.size(); i++) {
    void* value = nullptr;
    ASSERT_TRUE(map.Lookup(&keys[i], value));
    EXPECT_EQ(value, reinterpret_cast<void*>(i + 1));
  }
  void* dummy;
  int other;
  EXPECT_FALSE(map.Lookup(&other, dummy));
  EXPECT_EQ(map.GetValueAt(&other), nullptr);

  std::vector<void*> iterated = IteratedKeys(map);
  EXPECT_EQ(iterated.size(), 500u);
  EXPECT_EQ(std::set<void*>(iterated.begin(), iterated.end()).size(), 500u);

  for (size_t i = 0; i < keys.size(); i++) EXPECT_TRUE(map.RemoveKey(&keys[i]));
  EXPECT_FALSE(map.RemoveKey(&keys[0]));
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  map[&keys[3]] = &other;  // the table comes back with the same size
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  EXPECT_EQ(map.GetValueAt(&keys[3]), &other);
}

TEST(MapPtrToPtr, KeysDifferingInLowBitsShareABucketInInsertionOrder) {
  CFX_MapPtrToPtr map;
  map.InitHashTable(16);
  void* a = reinterpret_cast<void*>(0x1000);
  void* b = reinterpret_cast<void*>(0x1008);
  void* c = reinterpret_cast<void*>(0x1010);
  map[a] = a;
  map[b] = b;
  map[c] = c;
  // a and b share bucket 0x100 % 16 = 0; c goes to bucket 1. The newest comes first in a bucket.
  EXPECT_EQ(IteratedKeys(map), (std::vector<void*>{b, a, c}));
}

// A table of fixed size makes every look-up walk count / size nodes: both maps grow theirs with
// the count, keep every key through the growth, and start again from their first size once empty.
TEST(HashMaps, TablesGrowWithTheCountAndShrinkWhenEmptied) {
  const int kKeys = 100000;
  std::vector<int> keys(kKeys);
  CFX_MapPtrToPtr pointers;
  pointers.InitHashTable(101);
  CFX_MapByteStringToPtr strings;
  for (int i = 0; i < kKeys; i++) {
    pointers[&keys[i]] = &keys[i];
    CFX_ByteString key;
    key.Format("/F%d", i);
    strings[key.AsView()] = &keys[i];
  }
  for (FX_DWORD size : {pointers.GetHashTableSize(), strings.GetHashTableSize()})
    EXPECT_GE(size, static_cast<FX_DWORD>(kKeys / 2));
  int found = 0;
  for (int i = 0; i < kKeys; i++) {
    CFX_ByteString key;
    key.Format("/F%d", i);
    found += pointers.GetValueAt(&keys[i]) == &keys[i] && strings.GetValueAt(key.AsView()) == &keys[i];
  }
  const char* slip = "keys lost to look-ups or iteration once the table grew: a node is not in its bucket";
  EXPECT_EQ(found, kKeys) << slip;
  std::vector<void*> pointerKeys = IteratedKeys(pointers);
  std::vector<std::string> stringKeys = IteratedKeys(strings);
  EXPECT_EQ(std::set<void*>(pointerKeys.begin(), pointerKeys.end()).size(), static_cast<size_t>(kKeys)) << slip;
  EXPECT_EQ(std::set<std::string>(stringKeys.begin(), stringKeys.end()).size(), static_cast<size_t>(kKeys)) << slip;
  for (int i = 0; i < kKeys; i++) pointers.RemoveKey(&keys[i]);
  strings.RemoveAll();
  EXPECT_EQ(pointers.GetHashTableSize(), 101u);
  EXPECT_EQ(strings.GetHashTableSize(), 17u);
}

TEST(MapByteStringToPtr, KeysAreCopiedAndShared) {
  CFX_MapByteStringToPtr map;
  {
    CFX_ByteString key("Font");
    map[key.AsView()] = &map;
  }
  void* value = nullptr;
  EXPECT_TRUE(map.Lookup("Font", value));
  EXPECT_EQ(value, &map);
  EXPECT_FALSE(map.Lookup("font", value));
  EXPECT_TRUE(map.SetAt("", nullptr));
  EXPECT_TRUE(map.Lookup("", value));
  for (int i = 0; i < 200; i++) {
    CFX_ByteString k;
    k.Format("key%d", i);
    map[k.AsView()] = reinterpret_cast<void*>(static_cast<FX_UINTPTR>(i));
  }
  EXPECT_EQ(map.GetCount(), 202);
  std::vector<std::string> keys = IteratedKeys(map);
  EXPECT_EQ(keys.size(), 202u);
  for (const std::string& key : keys) {
    void* again = nullptr;
    EXPECT_TRUE(map.Lookup(CFX_ByteStringView(key.data(), static_cast<FX_STRSIZE>(key.size())), again)) << key;
  }
  int values = 0;
  for (FX_POSITION pos = map.GetStartPosition(); pos && values <= 202; map.GetNextValue(pos)) values++;
  EXPECT_EQ(values, 202);
  EXPECT_TRUE(map.RemoveKey("key5"));
  EXPECT_FALSE(map.Lookup("key5", value));
  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0);
}

TEST(MapPtrToPtr, InsertionFailureIsReported) {
  HookGuard guard;
  CFX_MapPtrToPtr map;
  int key;
  FX_SetAllocFailure(1, true);
  EXPECT_FALSE(map.SetAt(&key, &key));
  map[&key] = &key;  // writes to a scratch slot, not to a key
  FX_SetAllocFailure(0);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetValueAt(&key), nullptr);
  EXPECT_TRUE(map.SetAt(&key, &key));
}


TEST(CompactStringMap, InsertionOrderInlineAndLongKeys) {
  CFX_CompactStringMap map;
  int v1, v2, v3, v4;
  EXPECT_TRUE(map.SetAt("Type", &v1));
  EXPECT_TRUE(map.SetAt("", &v2));          // the empty key is a key like any other
  EXPECT_TRUE(map.SetAt("SevenCh", &v3));   // 7 bytes: inline
  EXPECT_TRUE(map.SetAt("EightChr", &v4));  // 8 bytes: a separate copy
  EXPECT_EQ(IteratedKeys(map), (std::vector<std::string>{"Type", "", "SevenCh", "EightChr"}));
  void* value = nullptr;
  EXPECT_TRUE(map.Lookup("", value));
  EXPECT_EQ(value, &v2);
  EXPECT_TRUE(map.Lookup("EightChr", value));
  EXPECT_EQ(value, &v4);
  EXPECT_FALSE(map.Lookup("EightCh", value));
  EXPECT_FALSE(map.Lookup("SevenChr", value));
  EXPECT_TRUE(map.SetAt("Type", &v2));
  EXPECT_EQ(map.GetCount(), 4);

  // A removed entry's place is taken by the next new key.
  map.RemoveKey("");
  EXPECT_EQ(map.GetCount(), 3);
  EXPECT_TRUE(map.SetAt("Parent", &v1));
  EXPECT_EQ(IteratedKeys(map), (std::vector<std::string>{"Type", "Parent", "SevenCh", "EightChr"}));
  map.RemoveKey("EightChr");
  EXPECT_TRUE(map.SetAt("AVeryLongKeyIndeed", &v3));
  EXPECT_EQ(IteratedKeys(map).back(), "AVeryLongKeyIndeed");

  // AddValue appends without looking: the first entry wins a lookup.
  EXPECT_TRUE(map.AddValue("Type", &v4));
  EXPECT_TRUE(map.Lookup("Type", value));
  EXPECT_EQ(value, &v2);
  int values = 0;
  for (FX_POSITION pos = map.GetStartPosition(); pos; map.GetNextValue(pos)) values++;
  EXPECT_EQ(values, 5);

  std::string huge(65536, 'k');
  EXPECT_FALSE(map.SetAt(CFX_ByteStringView(huge.c_str(), 65536), &v1));
  std::string largest(65535, 'k');
  EXPECT_TRUE(map.SetAt(CFX_ByteStringView(largest.c_str(), 65535), &v1));
  EXPECT_TRUE(map.Lookup(CFX_ByteStringView(largest.c_str(), 65535), value));
  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetStartPosition(), nullptr);
}

// A large map answers from an index, a small one by scanning: both behave as the scan of the
// entries in order would. The model is that scan: entries kept in place, removed ones marked,
// the first live entry of a key found, SetAt taking the first removed entry, AddValue appending
// even a key already there (as the parser does for a file that repeats one).
TEST(CompactStringMap, LargeMapsBehaveAsTheScanOfTheirEntries) {
  struct ModelEntry {
    std::string key;
    int value;
    bool removed;
  };
  for (int size : {CFX_CompactStringMap::kIndexFrom / 2, CFX_CompactStringMap::kIndexFrom * 4, 3000}) {
    SCOPED_TRACE(size);
    std::mt19937 random(size);
    CFX_CompactStringMap map;
    std::vector<ModelEntry> model;
    std::vector<int> values(static_cast<size_t>(size) * 8);
    auto keyOf = [&](int k) {
      // Short keys inline, and now and then a long one.
      return k % 7 == 0 ? "LongerKeyNumber" + std::to_string(k) : "R" + std::to_string(k);
    };
    auto view = [](const std::string& key) {
      return CFX_ByteStringView(reinterpret_cast<FX_LPCBYTE>(key.data()), static_cast<FX_STRSIZE>(key.size()));
    };
    auto find = [&](const std::string& key) -> ModelEntry* {
      for (ModelEntry& e : model) {
        if (!e.removed && e.key == key)
          return &e;
      }
      return nullptr;
    };
    for (int op = 0; op < size * 6; ++op) {
      const std::string key = keyOf(static_cast<int>(random() % static_cast<unsigned>(size * 3 / 2 + 1)));
      const int value = op % static_cast<int>(values.size());
      switch (random() % 8) {
        case 0:
        case 1:
        case 2: {
          ASSERT_TRUE(map.SetAt(view(key), &values[static_cast<size_t>(value)]));
          if (ModelEntry* e = find(key)) {
            e->value = value;
            break;
          }
          bool reused = false;
          for (ModelEntry& e : model) {
            if (e.removed) {
              e = ModelEntry{key, value, false};
              reused = true;
              break;
            }
          }
          if (!reused)
            model.push_back(ModelEntry{key, value, false});
          break;
        }
        case 3:
          ASSERT_TRUE(map.AddValue(view(key), &values[static_cast<size_t>(value)]));
          model.push_back(ModelEntry{key, value, false});
          break;
        case 4:
        case 5:
          map.RemoveKey(view(key));
          if (ModelEntry* e = find(key))
            e->removed = true;
          break;
        default: {
          void* found = nullptr;
          ModelEntry* e = find(key);
          ASSERT_EQ(map.Lookup(view(key), found), e != nullptr) << key;
          if (e) {
            ASSERT_EQ(found, &values[static_cast<size_t>(e->value)]) << key;
          }
        }
      }
    }
    std::vector<std::string> expected;
    for (const ModelEntry& e : model) {
      if (!e.removed)
        expected.push_back(e.key);
    }
    EXPECT_EQ(IteratedKeys(map), expected);
    EXPECT_EQ(map.GetCount(), static_cast<int>(expected.size()));
    // Every key the model holds, and a few it never held.
    for (int k = 0; k <= size * 3 / 2 + 4; ++k) {
      void* found = nullptr;
      ModelEntry* e = find(keyOf(k));
      ASSERT_EQ(map.Lookup(view(keyOf(k)), found), e != nullptr) << keyOf(k);
      if (e) {
        EXPECT_EQ(found, &values[static_cast<size_t>(e->value)]) << keyOf(k);
      }
    }
  }
}

TEST(SortedDWordMap, UnsignedOrderAndReplacement) {
  CFX_SortedDWordMap map;
  map.EstimateSize(64, 64);
  map.SetAt(0x80000000u, 1);
  map.SetAt(1, 2);
  map.SetAt(50, 3);
  map.SetAt(50, 4);
  map.SetAt(0xFFFFFFFFu, 5);
  std::vector<FX_DWORD> keys, values;
  for (FX_POSITION pos = map.GetStartPosition(); pos;) {
    FX_DWORD k, v;
    map.GetNextAssoc(pos, k, v);
    keys.push_back(k);
    values.push_back(v);
  }
  EXPECT_EQ(keys, (std::vector<FX_DWORD>{1, 50, 0x80000000u, 0xFFFFFFFFu}));
  EXPECT_EQ(values, (std::vector<FX_DWORD>{2, 4, 1, 5}));
  FX_DWORD v = 0;
  EXPECT_TRUE(map.Lookup(0x80000000u, v));
  EXPECT_EQ(v, 1u);
  EXPECT_FALSE(map.Lookup(2, v));
  EXPECT_EQ(CFX_SortedDWordMap().GetStartPosition(), nullptr);
}

TEST(PtrList, LinksAndBlockReuse) {
  CFX_PtrList list(4);
  int a, b, c, d;
  FX_POSITION pa = list.AddTail(&a);
  list.AddHead(&b);
  FX_POSITION pc = list.InsertAfter(pa, &c);
  list.InsertAfter(nullptr, &d);  // at the tail
  std::vector<void*> order;
  for (FX_POSITION pos = list.GetHeadPosition(); pos;) order.push_back(list.GetNext(pos));
  EXPECT_EQ(order, (std::vector<void*>{&b, &a, &c, &d}));
  order.clear();
  for (FX_POSITION pos = list.GetTailPosition(); pos;) order.push_back(list.GetPrev(pos));
  EXPECT_EQ(order, (std::vector<void*>{&d, &c, &a, &b}));
  list.RemoveAt(pc);
  EXPECT_EQ(list.GetCount(), 3);
  // A freed node is handed out again before a new block is made.
  EXPECT_EQ(list.AddTail(&c), pc);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  for (int i = 0; i < 50; i++) list.AddHead(&a);
  EXPECT_EQ(list.GetCount(), 50);
}

struct Tracked : CFX_DestructObject {
  explicit Tracked(int* counter) : m_pCounter(counter) {}
  ~Tracked() override { ++*m_pCounter; }
  int* m_pCounter;
};

int g_freed = 0;
void CountFree(void*) { g_freed++; }

TEST(AttachedDataList, ReleasesThroughCallbackOrDestructor) {
  int destroyed = 0;
  g_freed = 0;
  int keyA, keyB, keyC;
  {
    CFX_AttachedDataList list;
    int data;
    EXPECT_TRUE(list.SetPrivateData(&keyA, &data, CountFree));
    EXPECT_TRUE(list.SetPrivateObj(&keyB, new Tracked(&destroyed)));
    EXPECT_TRUE(list.SetPrivateData(&keyC, &data, nullptr));
    EXPECT_EQ(list.GetPrivateData(&keyA), &data);
    // Replacing the data under a key releases the old data.
    EXPECT_TRUE(list.SetPrivateObj(&keyB, new Tracked(&destroyed)));
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(list.RemovePrivateData(&keyA));
    EXPECT_EQ(g_freed, 1);
    EXPECT_FALSE(list.RemovePrivateData(&keyA));
    EXPECT_EQ(list.GetPrivateData(&keyA), nullptr);
  }
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(g_freed, 1);
}

}  // namespace
