# Copies FROM to TO only when nothing lies at TO: a rules file that a host's
# update channel put there is never overwritten by the sample. Run by
# pelorin_copy_beside (cmake -DFROM=... -DTO=... -P this file).
if(NOT EXISTS "${TO}")
    file(COPY_FILE "${FROM}" "${TO}")
endif()
