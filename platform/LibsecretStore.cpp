/*
 * Reads, replaces, adds and deletes secrets through libsecret's blocking calls, answering a
 * SecretStatus code. Each operation obtains the service with connect() and then runs search(),
 * which turns the query into attributes and drops items that differ from it in having an "appURL".
 * Locked items and a locked default collection end in interactionNotAllowed. Ref, Attributes and
 * ItemList release what they hold on every return path, while errors and secret values are
 * released by hand.
 */
#include "platform/LibsecretStore.h"

#include <libsecret/secret.h>

#include <memory>

namespace platform {

namespace {

const SecretSchema* schema()
{
    // With SECRET_SCHEMA_NONE the schema's name takes part in matching, so renaming it would hide
    // items stored earlier. The null name ends the attribute list.
    static const SecretSchema schema = {
        "com.brindlewick.desktop.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"accessGroup", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"appURL", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;

Attributes attributesFor(const SecretQuery& query)
{
    // The table frees its keys and values with g_free, so each must be a g_strdup copy; the UTF-8
    // temporaries are gone at the end of their statement.
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(query.service.toUtf8().constData()));
    g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(query.account.toUtf8().constData()));
    // An absent optional adds no attribute, which leaves the search unrestricted by it. For
    // "appURL", hasAppURLOf() makes up for that afterwards.
    if (query.accessGroup)
        g_hash_table_insert(table.get(), g_strdup("accessGroup"), g_strdup(query.accessGroup->toUtf8().constData()));
    if (query.appURL)
        g_hash_table_insert(table.get(), g_strdup("appURL"), g_strdup(query.appURL->toUtf8().constData()));
    return table;
}

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, ObjectDeleter>;

// Owns the list and one reference on each item in it. An empty list is a null pointer, which
// g_list_free_full accepts.
struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// The service with an open session, or nothing when no Secret Service answers.
Ref<SecretService> connect()
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(
        static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS), nullptr,
        &error);
    // The error's details are dropped: callers see just an empty Ref and report notAvailable.
    if (error)
        g_error_free(error);
    return Ref<SecretService>(service);
}

// A search matches items that carry more attributes than it names: an item
// kept for another web app is told apart by its "appURL" here.
bool hasAppURLOf(SecretItem* item, const SecretQuery& query)
{
    // The table arrives with a reference that has to be given back. Testing for presence is
    // enough, because a value named in the query was already matched by the search.
    GHashTable* attributes = secret_item_get_attributes(item);
    const bool carries = attributes && g_hash_table_contains(attributes, "appURL");
    if (attributes)
        g_hash_table_unref(attributes);
    return carries == query.appURL.has_value();
}

// Finds matching items without unlocking anything: every one with
// SECRET_SEARCH_ALL, else the first (unlocked ones come first).
int32_t search(SecretService* service, const SecretQuery& query, SecretSearchFlags flags, ItemList* found)
{
    GError* error = nullptr;
    Attributes attributes = attributesFor(query);
    const bool all = (flags & SECRET_SEARCH_ALL) != 0;
    // SECRET_SEARCH_ALL is forced on even for callers that want one item. A single result might be
    // one that the filter below drops, and a fitting item behind it would then be missed.
    found->items = secret_service_search_sync(service, schema(), attributes.get(),
                                              static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_ALL), nullptr,
                                              &error);
    if (error) {
        g_error_free(error);
        return SecretStatus::failure;
    }
    for (GList* node = found->items; node;) {
        // The next node is read first because g_list_delete_link frees the current one. It leaves
        // the data alone, so the item's reference is dropped separately.
        GList* next = node->next;
        if (!hasAppURLOf(static_cast<SecretItem*>(node->data), query)) {
            g_object_unref(node->data);
            found->items = g_list_delete_link(found->items, node);
        }
        node = next;
    }
    // Keeps just the head for callers that did not ask for all. The link to the freed tail must be
    // cleared, or ItemList would free it a second time.
    if (!all && found->items && found->items->next) {
        g_list_free_full(found->items->next, g_object_unref);
        found->items->next = nullptr;
    }
    return found->items ? SecretStatus::success : SecretStatus::itemNotFound;
}

} // namespace

int32_t LibsecretStore::copyData(const SecretQuery& query, QByteArray* data)
{
    Ref<SecretService> service = connect();
    if (!service)
        return SecretStatus::notAvailable;
    ItemList found;
    if (const int32_t status = search(service.get(), query, SECRET_SEARCH_LOAD_SECRETS, &found);
        status != SecretStatus::success)
        return status;
    // Success from search() means a non-empty list, so the head needs no check.
    auto* item = static_cast<SecretItem*>(found.items->data);
    // Tested before the secret is fetched, since secrets are loaded for unlocked items only; a
    // locked one would otherwise look like a plain failure.
    if (secret_item_get_locked(item))
        return SecretStatus::interactionNotAllowed;
    SecretValue* value = secret_item_get_secret(item);
    if (!value)
        return SecretStatus::failure;
    gsize length = 0;
    // The bytes belong to the value, so they are copied, by length and not up to a zero byte,
    // before it is released.
    const gchar* bytes = secret_value_get(value, &length);
    *data = QByteArray(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return SecretStatus::success;
}

int32_t LibsecretStore::update(const SecretQuery& query, const QByteArray& data)
{
    Ref<SecretService> service = connect();
    if (!service)
        return SecretStatus::notAvailable;
    ItemList found;
    if (const int32_t status = search(service.get(), query, SECRET_SEARCH_NONE, &found);
        status != SecretStatus::success)
        return status;
    auto* item = static_cast<SecretItem*>(found.items->data);
    if (secret_item_get_locked(item))
        return SecretStatus::interactionNotAllowed;
    SecretValue* value = secret_value_new(data.constData(), data.size(), "application/json");
    GError* error = nullptr;
    // Replaces the secret alone; the item's label and attributes stay as they were.
    const gboolean ok = secret_item_set_secret_sync(item, value, nullptr, &error);
    secret_value_unref(value);
    if (error)
        g_error_free(error);
    return ok ? SecretStatus::success : SecretStatus::failure;
}

int32_t LibsecretStore::add(const SecretQuery& query, const QString& label, const QByteArray& data)
{
    Ref<SecretService> service = connect();
    if (!service)
        return SecretStatus::notAvailable;
    ItemList existing;
    const int32_t searched = search(service.get(), query, SECRET_SEARCH_NONE, &existing);
    // Only itemNotFound lets the creation go ahead. A match counts as a duplicate even when it is
    // locked.
    if (searched == SecretStatus::success)
        return SecretStatus::duplicateItem;
    if (searched != SecretStatus::itemNotFound)
        return searched;

    GError* error = nullptr;
    Ref<SecretCollection> collection(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                                      SECRET_COLLECTION_NONE, nullptr, &error));
    if (error) {
        g_error_free(error);
        return SecretStatus::failure;
    }
    // Creating a default collection, or unlocking one, would ask the user.
    if (!collection || secret_collection_get_locked(collection.get()))
        return SecretStatus::interactionNotAllowed;

    Attributes attributes = attributesFor(query);
    SecretValue* value = secret_value_new(data.constData(), data.size(), "application/json");
    // The error pointer can be used again because it is still null here: a set one has returned
    // above.
    SecretItem* item = secret_item_create_sync(collection.get(), schema(), attributes.get(), label.toUtf8().constData(),
                                               value, SECRET_ITEM_CREATE_NONE, nullptr, &error);
    secret_value_unref(value);
    if (item)
        g_object_unref(item);
    if (error) {
        g_error_free(error);
        return SecretStatus::failure;
    }
    return item ? SecretStatus::success : SecretStatus::failure;
}

int32_t LibsecretStore::remove(const SecretQuery& query)
{
    Ref<SecretService> service = connect();
    if (!service)
        return SecretStatus::notAvailable;
    ItemList found;
    if (const int32_t status = search(service.get(), query, SECRET_SEARCH_ALL, &found); status != SecretStatus::success)
        return status;
    // A problem with one item does not stop the loop, so the remaining matches are still tried.
    // The last problem decides the result: a locked item followed by a failed deletion gives
    // failure, the reverse order gives interactionNotAllowed, and a later success resets neither.
    int32_t result = SecretStatus::success;
    for (GList* node = found.items; node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item)) {
            result = SecretStatus::interactionNotAllowed;
            continue;
        }
        // Declared inside the loop because GLib wants a null error pointer for each call.
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &error))
            result = SecretStatus::failure;
        if (error)
            g_error_free(error);
    }
    return result;
}

} // namespace platform
