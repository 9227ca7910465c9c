/*
 * Keeps accounts, favourites, comments, cart lines, orders, events and device messages in one
 * SQLite database over a single shared connection. The methods that use the connection hold
 * m_mutex while they prepare, bind and step a short-lived Stmt, then turn rows into structs or
 * Json by column position. Opening creates the tables and, when there are no members, inserts the
 * demo member and raises a flag the caller takes once to add its own sample rows. createSchema,
 * seed and exec expect the mutex to be held already. Database errors surface as
 * std::runtime_error.
 */
#include "peers/PortalStore.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <stdexcept>
#include <variant>

namespace peers {
namespace {

// A prepared statement that binds in order and finalises itself.
class Stmt {
public:
    // Compiles the SQL at once. On failure SQLite leaves m_stmt null, so nothing leaks although
    // the destructor does not run for an object whose constructor threw.
    Stmt(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    // A copy would finalise the same statement twice.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Parameters count from 1, so m_index is raised before use: the first bind fills the first
    // "?". There is no reset, so a Stmt serves one execution, and the order of the bind calls must
    // match the order of the placeholders.
    Stmt& bind(long long v)
    {
        sqlite3_bind_int64(m_stmt, ++m_index, v);
        return *this;
    }
    // Without this overload an int argument would be ambiguous, as it converts equally well to
    // long long and to double.
    Stmt& bind(int v) { return bind(static_cast<long long>(v)); }
    Stmt& bind(double v)
    {
        sqlite3_bind_double(m_stmt, ++m_index, v);
        return *this;
    }
    Stmt& bind(const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers bind temporaries such as nowText()
        // or dump(), which are gone by the time step() runs.
        sqlite3_bind_text(m_stmt, ++m_index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True means a row is ready to be read, false that the statement has finished. Anything else
    // throws, including a broken UNIQUE constraint or a lock that outlasts the busy timeout.
    bool step()
    {
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(m_db));
    }
    // Result columns count from 0, unlike bound parameters. They are valid only after step() has
    // returned true.
    long long i64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    double real(int col) const { return sqlite3_column_double(m_stmt, col); }
    std::string text(int col) const
    {
        // The text is fetched before its byte count, so the length is that of the UTF-8 form. A
        // NULL column reads as an empty string.
        auto p = sqlite3_column_text(m_stmt, col);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(m_stmt, col)) : std::string();
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
};

// Two lowercase digits per byte, high half first: 0x3c gives 3 and 12, so "3c". A 16-byte salt
// becomes 32 characters and a 32-byte hash 64.
std::string hex(const unsigned char* data, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Passwords are kept as salted PBKDF2-SHA256 hashes, never as typed.
std::string passwordHash(const std::string& password, const std::string& saltHex)
{
    // The salt goes in as its hex characters, not decoded to bytes. Neither the iteration count
    // nor the digest is stored with a member, so changing either here would make the existing
    // pass_hash values stop matching.
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(saltHex.data()), static_cast<int>(saltHex.size()), 20000,
                      EVP_sha256(), sizeof out, out);
    return hex(out, sizeof out);
}

// A failing random source throws, so no member is stored with a predictable salt.
std::string newSalt()
{
    unsigned char salt[16];
    if (RAND_bytes(salt, sizeof salt) != 1)
        throw std::runtime_error("no random bytes for a salt");
    return hex(salt, sizeof salt);
}

// Collects the differences of all bytes before deciding, so the time taken does not show where the
// first mismatch lies. Only unequal lengths return early, and the hashes made here all have the
// same length.
bool constantTimeEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Local time in a fixed layout of 19 characters. addOrder relies on the first 10 being the date.
std::string nowText()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// One column of a row read into its field, by the field's type: a flag is a non-zero integer, and
// a JSON field is stored as its text (a text that does not parse reads as a discarded value).
void readColumn(const Stmt& s, int col, long long& field) { field = s.i64(col); }
void readColumn(const Stmt& s, int col, double& field) { field = s.real(col); }
void readColumn(const Stmt& s, int col, std::string& field) { field = s.text(col); }
void readColumn(const Stmt& s, int col, bool& field) { field = s.i64(col) != 0; }
void readColumn(const Stmt& s, int col, Json& field) { field = Json::parse(s.text(col), nullptr, false); }

// A pointer to one member of Row, in one of the types a column can be read into. The alternative
// held selects the readColumn overload, so a field of a new type needs both an alternative here
// and an overload above.
template <class Row>
using Field = std::variant<long long Row::*, double Row::*, std::string Row::*, bool Row::*, Json Row::*>;

// The statement's current row as a Row: column i read into fields[i].
template <class Row> Row rowFrom(const Stmt& s, std::initializer_list<Field<Row>> fields)
{
    Row row;
    int col = 0;
    // Columns are matched by position only, so the list must follow the SELECT exactly. Two
    // swapped fields of the same type would compile and silently trade values.
    for (const auto& field : fields)
        std::visit([&](auto member) { readColumn(s, col++, row.*member); }, field);
    return row;
}

// The members' columns that a signed-in member is read from, in this order.
Member memberFrom(const Stmt& s)
{
    // Reads columns 0 to 5 only, which lets checkLogin append salt and pass_hash as columns 6 and
    // 7 to the same row.
    return rowFrom<Member>(s,
                           {&Member::id, &Member::username, &Member::nickname, &Member::levelname, &Member::shopId,
                            &Member::portraitImageUrl});
}

// Shared by both order queries and read by position in orderFrom: a column added here needs its
// field at the same place there.
constexpr const char* kOrderColumns =
    "id, order_no, member_id, company_id, company_name, pay_way, order_status, paid, finished, total_cents, "
    "shipping_cents, add_time, address, goods";

OrderRow orderFrom(const Stmt& s)
{
    return rowFrom<OrderRow>(s,
                             {&OrderRow::id, &OrderRow::orderNo, &OrderRow::memberId, &OrderRow::companyId,
                              &OrderRow::companyName, &OrderRow::payWay, &OrderRow::orderStatus, &OrderRow::paid,
                              &OrderRow::finished, &OrderRow::totalCents, &OrderRow::shippingCents, &OrderRow::addTime,
                              &OrderRow::address, &OrderRow::goods});
}

CartRow cartRowFrom(const Stmt& s)
{
    // Follows the column order of the SELECT in cartRows.
    return rowFrom<CartRow>(s,
                            {&CartRow::id, &CartRow::memberId, &CartRow::companyId, &CartRow::companyName,
                             &CartRow::goodsId, &CartRow::goodsName, &CartRow::priceCents, &CartRow::quantity,
                             &CartRow::goodsAttr, &CartRow::picture, &CartRow::feeCents});
}

}  // namespace

// Opens the file, brings up the tables and seeds them if no member exists. The demo name and
// password are kept because reset() needs them again.
PortalStore::PortalStore(const std::string& path, const std::string& demoUser, const std::string& demoPassword)
    : m_demoUser(demoUser), m_demoPassword(demoPassword)
{
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The message belongs to that
        // handle, so it is copied before the close.
        std::string err = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open " + path + ": " + err);
    }
    // Waits up to 2 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(m_db, 2000);
    // Held for the helpers below. std::mutex is not recursive, so exec, createSchema and seed must
    // not lock it themselves.
    std::lock_guard lock(m_mutex);
    exec("PRAGMA journal_mode=WAL");
    createSchema();
    // The members table alone decides whether the store is new: a file that already has a member
    // keeps its data untouched.
    Stmt count(m_db, "SELECT COUNT(*) FROM members");
    count.step();
    if (count.i64(0) == 0)
        seed();
}

// sqlite3_close refuses while statements are open. Each Stmt is local to a method, so none
// outlives its call.
PortalStore::~PortalStore() { sqlite3_close(m_db); }

// For SQL without parameters or results; one string may hold several statements. The error text is
// allocated by SQLite, so it is copied and freed before the throw.
void PortalStore::exec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : "unknown";
        sqlite3_free(err);
        throw std::runtime_error("sqlite: " + message);
    }
}

void PortalStore::createSchema()
{
    // IF NOT EXISTS leaves existing tables as they are, so an edited column list here does not
    // reach a database made earlier. AUTOINCREMENT keeps the ids of deleted rows from being
    // reused. The UNIQUE key on favourites is what makes addFavourite's OR IGNORE detect a repeat.
    // Amounts are whole cents, while address, goods and args hold JSON text.
    exec(R"sql(
CREATE TABLE IF NOT EXISTS members (
  id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE, salt TEXT NOT NULL,
  pass_hash TEXT NOT NULL, nickname TEXT NOT NULL, levelname TEXT NOT NULL, shop_id INTEGER NOT NULL,
  portrait TEXT NOT NULL, created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS favourites (
  member_id INTEGER NOT NULL, subject_id TEXT NOT NULL, type INTEGER NOT NULL, buser_id TEXT NOT NULL,
  created TEXT NOT NULL, seq INTEGER PRIMARY KEY AUTOINCREMENT, UNIQUE(member_id, subject_id, type));
CREATE TABLE IF NOT EXISTS comments (
  id INTEGER PRIMARY KEY AUTOINCREMENT, subject_id TEXT NOT NULL, type INTEGER NOT NULL,
  member_id INTEGER NOT NULL, username TEXT NOT NULL, message TEXT NOT NULL, created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS cart (
  id INTEGER PRIMARY KEY AUTOINCREMENT, member_id INTEGER NOT NULL, company_id INTEGER NOT NULL,
  company_name TEXT NOT NULL, goods_id INTEGER NOT NULL, goods_name TEXT NOT NULL, price_cents INTEGER NOT NULL,
  quantity REAL NOT NULL, goods_attr TEXT NOT NULL, picture TEXT NOT NULL, fee_cents INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS orders (
  id INTEGER PRIMARY KEY AUTOINCREMENT, order_no TEXT NOT NULL, member_id INTEGER NOT NULL,
  company_id INTEGER NOT NULL, company_name TEXT NOT NULL, pay_way TEXT NOT NULL, order_status TEXT NOT NULL,
  paid INTEGER NOT NULL, finished INTEGER NOT NULL, total_cents INTEGER NOT NULL, shipping_cents INTEGER NOT NULL,
  add_time TEXT NOT NULL, address TEXT NOT NULL, goods TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS events (
  id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, args TEXT NOT NULL, received TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS devices (token TEXT PRIMARY KEY, registered TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS device_messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT, token TEXT NOT NULL, content TEXT NOT NULL, url TEXT NOT NULL,
  time TEXT NOT NULL);
)sql");
}

// Needs the mutex held and no member with the demo name, since username is UNIQUE and a second
// insert would throw.
void PortalStore::seed()
{
    std::string salt = newSalt();
    Stmt s(m_db,
           "INSERT INTO members (username, salt, pass_hash, nickname, levelname, shop_id, portrait, created) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(m_demoUser)
        .bind(salt)
        .bind(passwordHash(m_demoPassword, salt))
        .bind(std::string("茶香会员"))
        .bind(std::string("金牌会员"))
        .bind(3LL)
        .bind(std::string("portrait/demo.png"))
        .bind(nowText());
    s.step();
    // Raised only once the insert has succeeded; takeFreshFlag hands it on.
    m_fresh = true;
}

void PortalStore::reset()
{
    std::lock_guard lock(m_mutex);
    // Clearing sqlite_sequence restarts the id counters, so the demo member gets id 1 again.
    exec("DELETE FROM members; DELETE FROM favourites; DELETE FROM comments; DELETE FROM cart; "
         "DELETE FROM orders; DELETE FROM events; DELETE FROM devices; DELETE FROM device_messages; "
         "DELETE FROM sqlite_sequence;");
    seed();
}

// Reading and clearing happen under one lock, so of two simultaneous callers only one sees true.
// The flag lives in memory: after a restart the members table is no longer empty and it stays
// false.
bool PortalStore::takeFreshFlag()
{
    std::lock_guard lock(m_mutex);
    bool was = m_fresh;
    m_fresh = false;
    return was;
}

// The lookup and the insert share one lock, so two threads using this store cannot both find the
// name free. The nickname starts out as the username.
PortalStore::RegisterResult PortalStore::registerMember(const std::string& username, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    Stmt exists(m_db, "SELECT 1 FROM members WHERE username = ?");
    exists.bind(username);
    if (exists.step())
        return RegisterResult::Taken;
    std::string salt = newSalt();
    Stmt s(m_db,
           "INSERT INTO members (username, salt, pass_hash, nickname, levelname, shop_id, portrait, created) "
           "VALUES (?, ?, ?, ?, ?, 0, '', ?)");
    s.bind(username)
        .bind(salt)
        .bind(passwordHash(password, salt))
        .bind(username)
        .bind(std::string("普通会员"))
        .bind(nowText());
    s.step();
    return RegisterResult::Ok;
}

// An unknown name and a wrong password give the same empty result. The typed password is hashed
// with the salt stored in the row, then compared with the stored hash.
std::optional<Member> PortalStore::checkLogin(const std::string& username, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db,
           "SELECT id, username, nickname, levelname, shop_id, portrait, salt, pass_hash FROM members "
           "WHERE username = ?");
    s.bind(username);
    if (!s.step())
        return std::nullopt;
    if (!constantTimeEqual(passwordHash(password, s.text(6)), s.text(7)))
        return std::nullopt;
    return memberFrom(s);
}

std::optional<Member> PortalStore::member(long long id)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT id, username, nickname, levelname, shop_id, portrait FROM members WHERE id = ?");
    s.bind(id);
    if (!s.step())
        return std::nullopt;
    return memberFrom(s);
}

// A repeat of the same member, subject and type is ignored by the UNIQUE key, leaves the first
// row's buser_id and created unchanged, and counts 0 changes, hence false. The count belongs to
// the connection, so it must be read before the lock is released.
bool PortalStore::addFavourite(long long memberId, const std::string& subjectId, int type, const std::string& buserId,
                               const std::string& created)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db,
           "INSERT OR IGNORE INTO favourites (member_id, subject_id, type, buser_id, created) VALUES (?, ?, ?, ?, ?)");
    s.bind(memberId).bind(subjectId).bind(type).bind(buserId).bind(created);
    s.step();
    return sqlite3_changes(m_db) > 0;
}

std::vector<std::string> PortalStore::favourites(long long memberId, int type)
{
    std::lock_guard lock(m_mutex);
    // Sorted by insertion number, because created is whatever text the caller passed.
    Stmt s(m_db, "SELECT subject_id FROM favourites WHERE member_id = ? AND type = ? ORDER BY seq DESC");
    s.bind(memberId).bind(type);
    std::vector<std::string> out;
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

// False when no such favourite was kept.
bool PortalStore::deleteFavourite(long long memberId, const std::string& subjectId, int type)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "DELETE FROM favourites WHERE member_id = ? AND subject_id = ? AND type = ?");
    s.bind(memberId).bind(subjectId).bind(type);
    s.step();
    return sqlite3_changes(m_db) > 0;
}

// The username is stored with the comment, so listing comments needs no lookup in members.
void PortalStore::addComment(const std::string& subjectId, int type, long long memberId, const std::string& username,
                             const std::string& message, const std::string& created)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db,
           "INSERT INTO comments (subject_id, type, member_id, username, message, created) VALUES (?, ?, ?, ?, ?, ?)");
    s.bind(subjectId).bind(type).bind(memberId).bind(username).bind(message).bind(created);
    s.step();
}

std::vector<Json> PortalStore::comments(const std::string& subjectId, int type)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db,
           "SELECT id, username, created, message FROM comments WHERE subject_id = ? AND type = ? ORDER BY id DESC");
    s.bind(subjectId).bind(type);
    std::vector<Json> out;
    // Each inner pair starts with a string, which makes the braces a JSON object and not an array.
    // The id is sent as text, and the created and message columns appear as "time" and "content".
    while (s.step())
        out.push_back(
            {{"id", std::to_string(s.i64(0))}, {"username", s.text(1)}, {"time", s.text(2)}, {"content", s.text(3)}});
    return out;
}

long long PortalStore::addCartRow(const CartRow& r)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db,
           "INSERT INTO cart (member_id, company_id, company_name, goods_id, goods_name, price_cents, quantity, "
           "goods_attr, picture, fee_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(r.memberId)
        .bind(r.companyId)
        .bind(r.companyName)
        .bind(r.goodsId)
        .bind(r.goodsName)
        .bind(r.priceCents)
        .bind(r.quantity)
        .bind(r.goodsAttr)
        .bind(r.picture)
        .bind(r.feeCents);
    s.step();
    // The last row id is kept per connection. Read after unlocking, it could belong to another
    // thread's insert.
    return sqlite3_last_insert_rowid(m_db);
}

std::vector<CartRow> PortalStore::cartRows(long long memberId)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db,
           "SELECT id, member_id, company_id, company_name, goods_id, goods_name, price_cents, quantity, goods_attr, "
           "picture, fee_cents FROM cart WHERE member_id = ? ORDER BY id");
    s.bind(memberId);
    std::vector<CartRow> out;
    while (s.step())
        out.push_back(cartRowFrom(s));
    return out;
}

// Locks for its callers, which must not hold the mutex. The SQL has to take the member id first
// and the row id second. Ids that are missing, repeated or owned by another member add nothing:
// for {4, 4, 9}, where 4 is the member's own row and 9 is not, the result is 1. An empty list
// returns 0.
int PortalStore::deleteOwnRows(const char* deleteSql, long long memberId, const std::vector<long long>& ids)
{
    std::lock_guard lock(m_mutex);
    int removed = 0;
    for (long long id : ids) {
        Stmt s(m_db, deleteSql);
        s.bind(memberId).bind(id);
        s.step();
        removed += sqlite3_changes(m_db);
    }
    return removed;
}

int PortalStore::deleteCartRows(long long memberId, const std::vector<long long>& ids)
{
    return deleteOwnRows("DELETE FROM cart WHERE member_id = ? AND id = ?", memberId, ids);
}

int PortalStore::deleteCartLines(const std::vector<long long>& ids)
{
    std::lock_guard lock(m_mutex);
    int removed = 0;
    for (long long id : ids) {
        Stmt s(m_db, "DELETE FROM cart WHERE id = ?");
        s.bind(id);
        s.step();
        removed += sqlite3_changes(m_db);
    }
    return removed;
}

// Removes all of the member's cart lines for one company and returns how many there were.
int PortalStore::deleteCartCompany(long long memberId, long long companyId)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "DELETE FROM cart WHERE member_id = ? AND company_id = ?");
    s.bind(memberId).bind(companyId);
    s.step();
    return sqlite3_changes(m_db);
}

// Works on its own copy and returns it with id, number and time filled in. An id passed in is
// ignored, while a number or time already set is kept. The default number contains the row id, so
// the row is inserted with an empty order_no first and updated afterwards.
OrderRow PortalStore::addOrder(OrderRow o)
{
    std::lock_guard lock(m_mutex);
    if (o.addTime.empty())
        o.addTime = nowText();
    Stmt s(m_db,
           "INSERT INTO orders (order_no, member_id, company_id, company_name, pay_way, order_status, paid, "
           "finished, total_cents, shipping_cents, add_time, address, goods) VALUES ('', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
           "?, ?)");
    // An unset address or goods is written as the text "null", which satisfies NOT NULL and reads
    // back as a JSON null.
    s.bind(o.memberId)
        .bind(o.companyId)
        .bind(o.companyName)
        .bind(o.payWay)
        .bind(o.orderStatus)
        .bind(o.paid ? 1 : 0)
        .bind(o.finished ? 1 : 0)
        .bind(o.totalCents)
        .bind(o.shippingCents)
        .bind(o.addTime)
        .bind(o.address.dump())
        .bind(o.goods.dump());
    s.step();
    o.id = sqlite3_last_insert_rowid(m_db);
    if (o.orderNo.empty()) {
        char no[48];
        // Date and id padded to at least six digits, then stripped of dashes: addTime "2024-05-01
        // 09:30:00" with id 42 gives "TP2024-05-01000042", then "TP20240501000042". Larger ids
        // simply make the number longer.
        std::snprintf(no, sizeof no, "TP%s%06lld", o.addTime.substr(0, 10).c_str(), o.id);
        o.orderNo = no;
        o.orderNo.erase(std::remove(o.orderNo.begin(), o.orderNo.end(), '-'), o.orderNo.end());
    }
    // Runs for a number supplied by the caller too, since the insert always stored an empty one.
    Stmt u(m_db, "UPDATE orders SET order_no = ? WHERE id = ?");
    u.bind(o.orderNo).bind(o.id);
    u.step();
    return o;
}

std::vector<OrderRow> PortalStore::orders(long long memberId, bool finished)
{
    std::lock_guard lock(m_mutex);
    // The joined string is a temporary that lives until the Stmt is constructed, which is long
    // enough because the SQL is compiled there.
    Stmt s(
        m_db,
        (std::string("SELECT ") + kOrderColumns + " FROM orders WHERE member_id = ? AND finished = ? ORDER BY id DESC")
            .c_str());
    s.bind(memberId).bind(finished ? 1 : 0);
    std::vector<OrderRow> out;
    while (s.step())
        out.push_back(orderFrom(s));
    return out;
}

// Looks up by id alone; memberId in the result tells whose order it is.
std::optional<OrderRow> PortalStore::order(long long id)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, (std::string("SELECT ") + kOrderColumns + " FROM orders WHERE id = ?").c_str());
    s.bind(id);
    if (!s.step())
        return std::nullopt;
    return orderFrom(s);
}

int PortalStore::deleteOrders(long long memberId, const std::vector<long long>& ids)
{
    return deleteOwnRows("DELETE FROM orders WHERE member_id = ? AND id = ?", memberId, ids);
}

// Leaves finished alone, so a paid order stays in the same orders() list. SQLite counts matched
// rows even when their values do not change, so the result is true for an order that was already
// paid and false only when the id does not exist.
bool PortalStore::markPaid(long long orderId, const std::string& payWay)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "UPDATE orders SET paid = 1, order_status = '2', pay_way = ? WHERE id = ?");
    s.bind(payWay).bind(orderId);
    s.step();
    return sqlite3_changes(m_db) > 0;
}

void PortalStore::addEvent(const std::string& kind, const Json& args)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "INSERT INTO events (kind, args, received) VALUES (?, ?, ?)");
    // The replace handler swaps invalid UTF-8 for the replacement character; with the default
    // handler dump() would throw and the event would not be recorded.
    s.bind(kind).bind(args.dump(-1, ' ', false, Json::error_handler_t::replace)).bind(nowText());
    s.step();
}

// Oldest first, unlike the comment and message lists. Starting from an explicit array makes an
// unknown kind yield [] and not null.
Json PortalStore::events(const std::string& kind)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT args, received FROM events WHERE kind = ? ORDER BY id");
    s.bind(kind);
    Json out = Json::array();
    while (s.step())
        out.push_back({{"args", Json::parse(s.text(0), nullptr, false)}, {"received", s.text(1)}});
    return out;
}

void PortalStore::registerDevice(const std::string& token)
{
    std::lock_guard lock(m_mutex);
    // Token is the primary key, so registering again changes nothing and the first registration
    // time stays.
    Stmt s(m_db, "INSERT OR IGNORE INTO devices (token, registered) VALUES (?, ?)");
    s.bind(token).bind(nowText());
    s.step();
}

bool PortalStore::deviceKnown(const std::string& token)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT 1 FROM devices WHERE token = ?");
    s.bind(token);
    return s.step();
}

// Returns the public id, which is the row id plus the base: row 1 becomes 9001. deviceMessages
// adds the same base, so both give one message the same id.
long long PortalStore::addDeviceMessage(const std::string& token, const std::string& content, const std::string& url,
                                        const std::string& time)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "INSERT INTO device_messages (token, content, url, time) VALUES (?, ?, ?, ?)");
    s.bind(token).bind(content).bind(url).bind(time.empty() ? nowText() : time);
    s.step();
    return kDeviceMessageIdBase + sqlite3_last_insert_rowid(m_db);
}

std::vector<Json> PortalStore::deviceMessages(const std::string& token)
{
    std::lock_guard lock(m_mutex);
    Stmt s(m_db, "SELECT id, content, url, time FROM device_messages WHERE token = ? ORDER BY id DESC");
    s.bind(token);
    std::vector<Json> out;
    // The SELECT puts url before time, but the object lists time first, so the column numbers 3
    // and 2 are crossed on purpose. Json is an ordered type and keeps the keys as written.
    while (s.step())
        out.push_back({{"id", std::to_string(kDeviceMessageIdBase + s.i64(0))},
                       {"content", s.text(1)},
                       {"time", s.text(3)},
                       {"url", s.text(2)}});
    return out;
}

}  // namespace peers
