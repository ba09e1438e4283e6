select id, lastname, firstname, company, phone, mobile, email from contacts order by id
