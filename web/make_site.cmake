# Makes the page's directory: copies its files under their published names,
# puts the stylesheet into the page, and
# writes the service worker with the list of them and a cache name taken from
# their contents, so that each build whose files differ replaces the cache.
# Run as: cmake -DSITE=DIR -DWORKER=TEMPLATE -DFILES=LIST -P make_site.cmake, where
# each line of LIST is SOURCE=NAME.
file(MAKE_DIRECTORY "${SITE}")
set(names "")
set(contents "")
file(STRINGS "${FILES}" pairs)
foreach(pair IN LISTS pairs)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 from)
  list(GET parts 1 name)
  configure_file("${from}" "${SITE}/${name}" COPYONLY)
  file(SHA256 "${from}" digest)
  string(APPEND contents "${name}:${digest}\n")
  list(APPEND names "'${name}'")
endforeach()
# The stylesheet stands in the page itself: a stylesheet of its own would hold
# up the first frame until it came.
file(READ "${SITE}/noctivor.css" stylesheet)
file(READ "${SITE}/index.html" page)
string(REPLACE "<link rel=\"stylesheet\" href=\"noctivor.css\">" "<style>\n${stylesheet}</style>" page "${page}")
file(WRITE "${SITE}/index.html" "${page}")
file(REMOVE "${SITE}/noctivor.css")
list(REMOVE_ITEM names "'noctivor.css'")
string(SHA256 version "${contents}")
string(SUBSTRING "${version}" 0 16 NOCTIVOR_SITE_VERSION)
list(JOIN names ", " NOCTIVOR_SITE_FILES)
configure_file("${WORKER}" "${SITE}/service-worker.js" @ONLY)
