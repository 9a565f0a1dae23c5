# The examples as one script for the page (BatrunExamples: name -> source),
# so that the list needs nothing fetched after load. Each source becomes a
# JavaScript template literal, its backslashes, backquotes and "${" escaped.
set(text "var BatrunExamples = {\n")
foreach(example ${EXAMPLES})
  get_filename_component(name ${example} NAME)
  file(READ ${example} source)
  string(REPLACE [[\]] [[\\]] source "${source}")
  string(REPLACE [[`]] [[\`]] source "${source}")
  string(REPLACE [[${]] [[\${]] source "${source}")
  string(APPEND text "  '${name}': `${source}`,\n")
endforeach()
string(APPEND text "};\n")
file(WRITE ${OUTPUT} "${text}")
