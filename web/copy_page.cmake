# Copies the web terminal's page into the build (cmake -P, from the `web`
# target): the page's own files from web/, and the terminal emulator's from
# web/node_modules, which scripts/deps installs with npm ci. Without them
# the page cannot be served, but every program still builds.
#   cmake -DSOURCE=<repo>/web -DDEST=<build>/web -P copy_page.cmake
file(MAKE_DIRECTORY ${DEST} ${DEST}/licenses)
foreach(name index.html page.js page.css)
  file(COPY_FILE ${SOURCE}/${name} ${DEST}/${name} ONLY_IF_DIFFERENT)
endforeach()
set(modules ${SOURCE}/node_modules/@xterm)
set(vendor
  xterm.js=${modules}/xterm/lib/xterm.js
  xterm.css=${modules}/xterm/css/xterm.css
  addon-webgl.js=${modules}/addon-webgl/lib/addon-webgl.js
  licenses/xterm.txt=${modules}/xterm/LICENSE
  licenses/addon-webgl.txt=${modules}/addon-webgl/LICENSE)
set(missing "")
foreach(pair ${vendor})
  string(REPLACE "=" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 from)
  if(EXISTS ${from})
    file(COPY_FILE ${from} ${DEST}/${name} ONLY_IF_DIFFERENT)
  else()
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(WARNING "web terminal: ${missing} not found in ${SOURCE}/node_modules; "
          "run scripts/deps (npm ci in web/) to serve the page")
endif()
